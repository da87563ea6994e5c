// The bounce course with a final trampoline on the first landing spot
// (the round's opening jump carries the character there): a trigger volume
// it falls into, a flight path over to a basket, the
// flight flag and the character's animator.
#pragma once

#include "bounce/bounce_fixture.h"
#include "flight/bezier_spline.h"
#include "flight/final_trampoline.h"
#include "flight/flag_bar.h"
#include "flight/spline_follower.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/ui.h"
#include "util/custom_trigger.h"
#include "util/player_pref_keys.h"

namespace sky::test {

// Extends the bounce course into a complete final jump that tests can run frame by frame. The
// player's collider enters a trigger volume, whose relay passes on the player layer to the
// trampoline, which in turn holds the flag, the animator and the launch effect. The flight path
// starts at the volume's centre. Everything is wired in the constructor, which ends with one frame
// so the components have begun before a test acts.
constexpr int kTriggerLayer = 14;  // "Trigger" in the content's layer table

// The base class is constructed first, so its world and player already exist when this constructor
// uses them.
class FinalFlightCourse : public BounceCourse {
 public:
  FinalFlightCourse() {
    // The vibration switch starts on; the gate reads it from the store.
    store::SetInt(PlayerPrefKeys::VibrationState, 1);
    auto* body = player->Object().Add<Collider>();
    body->shape = ColliderShape::Sphere;
    body->size = {0.8f, 0.8f, 0.8f};
    SceneObject* path = world->CreateObject("FlightPath");
    spline = path->Add<BezierSpline>();
    spline->points = {{6, 1, 0}, {9, 8, 0}, {15, 9, 0}, {18, 5, 0}};
    follower = player->Object().Add<SplineFollower>();
    follower->spline = spline;
    // Equal speeds keep the pace the same whichever of the two applies.
    follower->speed = 1.0f;
    follower->shotSpeed = 1.0f;
    follower->shotDuration = 0.0f;
    follower->lookForward = true;

    SceneObject* model = world->CreateObject("Model", &player->Object());
    animator = model->Add<PartAnimator>();
    PartAnimator::Layer base;
    base.name = "Base";
    base.states = {{"GoingUp", "GoingUp"}, {"Flying", "Flying"}, {"Dunk", "Dunk"}};
    // Flying is the only state reached through a trigger; GoingUp and Dunk have no transition
    // leading to them.
    PartAnimator::Transition fly;
    fly.trigger = "Flying";
    fly.to = "Flying";
    base.transitions = {fly};
    // The list takes a copy of the layer, so its states and transitions have to be filled in
    // before this.
    animator->layers = {base};

    SceneObject* volume = world->CreateObject("FinalTrampolineTrigger");
    volume->layer = kTriggerLayer;
    // Same spot as the path's first control point, so the flight sets off from where the character
    // falls in.
    volume->GetTransform().SetPosition({6, 1, 0});
    auto* box = volume->Add<Collider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    relay = volume->Add<CustomTrigger>();
    relay->layers = Mask({kPlayerLayer});

    flagBar = BuildFlag();
    SceneObject* pad = world->CreateObject("FinalTrampoline");
    launchVFX = pad->Add<ParticleEmitter>();
    trampoline = pad->Add<FinalTrampoline>();
    trampoline->flag = flagBar;
    trampoline->trigger = relay;
    trampoline->player = player;
    trampoline->targetScore = 200.0f;
    trampoline->maxFakeScore = 40.0f;
    trampoline->characterAnimator = animator;
    trampoline->bounceVFX = launchVFX;
    trampoline->bounceVibration = 25;
    // The callback captures this, so the fixture must not move while the trampoline can still
    // raise the event.
    trampoline->OnTrampolineBounce.Add([this] { ++bounces; });
    // Flag and trampoline refer to each other; the flag is built first, so its link back can only
    // be set here.
    flagBar->trampoline = trampoline;
    world->Frames(1);  // OnBegin of the new components
  }

  // Returns the bar with its trampoline still unset; the caller links it.
  FlagBar* BuildFlag() {
    SceneObject* o = world->CreateObject("Flag");
    flag = world->CreateObject("FlagMarker", o);
    // Off the line from start to end on all three axes, and above its top of 12, so any placement
    // by the bar shows up in a test.
    flag->GetTransform().SetPosition({7, 33, 2});
    flagStart = world->CreateObject("FlagStart", o);
    flagStart->GetTransform().SetPosition({0, 2, 0});
    flagEnd = world->CreateObject("FlagEnd", o);
    flagEnd->GetTransform().SetPosition({0, 12, 0});
    auto* bar = o->Add<FlagBar>();
    bar->flagTransform = flag;
    bar->startTransform = flagStart;
    bar->endTransform = flagEnd;
    bar->scoreTxt = world->CreateObject("Score", o)->Add<UIText>();
    // A placeholder that reveals whether the bar has written the score.
    bar->scoreTxt->SetText("stale");
    bar->fuseVFX = world->CreateObject("Fuse", o)->Add<ParticleEmitter>();
    auto* speaker = world->CreateObject("FlagSound", o)->Add<Speaker>();
    speaker->clip = "bounce";
    // A looping clip does not end by itself, so silence means something stopped it.
    speaker->loop = true;
    bar->flagSFX = speaker;
    return bar;
  }

  // Plain pointers to objects the world creates; they must not be used once the world is gone.
  BezierSpline* spline = nullptr;
  SplineFollower* follower = nullptr;
  PartAnimator* animator = nullptr;
  CustomTrigger* relay = nullptr;
  FlagBar* flagBar = nullptr;
  SceneObject* flag = nullptr;
  SceneObject* flagStart = nullptr;
  SceneObject* flagEnd = nullptr;
  ParticleEmitter* launchVFX = nullptr;
  FinalTrampoline* trampoline = nullptr;
  int bounces = 0;
};

}  // namespace sky::test
