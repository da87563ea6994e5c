// RoundOutcome: the end screen's title, next label and HUD by outcome.
#include "flow/round_outcome.h"

#include "flow/round_manager.h"
#include "platform/log.h"

namespace sky {

// Sets the end screen's title, button and extra objects to match a won or lost round. OnBegin
// subscribes ShowOutcome to the round manager's OnRoundEnd, which is raised just before the end
// screen is shown, so the texts are in place when it appears. OnDisabled undoes the subscription.
SKY_COMPONENT(RoundOutcome)

void RoundOutcome::Describe(Schema<RoundOutcome>& s) {
  s.Field("titleText", &RoundOutcome::titleText);
  s.Field("wonTitle", &RoundOutcome::wonTitle);
  s.Field("lostTitle", &RoundOutcome::lostTitle);
  s.Field("wonTitleColour", &RoundOutcome::wonTitleColour);
  s.Field("lostTitleColour", &RoundOutcome::lostTitleColour);
  s.Field("nextLabel", &RoundOutcome::nextLabel);
  s.Field("wonNextLabel", &RoundOutcome::wonNextLabel);
  s.Field("lostNextLabel", &RoundOutcome::lostNextLabel);
  s.Field("nextButtonImage", &RoundOutcome::nextButtonImage);
  s.Field("wonButtonColour", &RoundOutcome::wonButtonColour);
  s.Field("lostButtonColour", &RoundOutcome::lostButtonColour);
  s.Field("wonOnly", &RoundOutcome::wonOnly);
  s.Field("lostOnly", &RoundOutcome::lostOnly);
  s.Field("hideOnEnd", &RoundOutcome::hideOnEnd);
  s.Method("ShowOutcome", &RoundOutcome::ShowOutcome);
}

void RoundOutcome::OnBegin() {
  RoundManager* round = RoundManager::Instance.Get();
  if (!round) {
    log::Warning(
        "RoundOutcome on \"{}\": no round manager in the scene, the end screen keeps its texts",
        Object().name);
    return;
  }
  round->OnRoundEnd.Add(this, &RoundOutcome::ShowOutcome);
  subscribed_ = true;
}

void RoundOutcome::OnDisabled() {
  // Set only after a successful Add, so a component that found no round manager has nothing to
  // remove.
  if (!subscribed_) return;
  subscribed_ = false;
  // Looked up again instead of kept from OnBegin, since the round manager may be gone by now.
  if (RoundManager* round = RoundManager::Instance.Get())
    round->OnRoundEnd.Remove(this, &RoundOutcome::ShowOutcome);
}

namespace {

// Empty references in the list are skipped.
void SetAllActive(const std::vector<Ref<SceneObject>>& objects, bool active) {
  for (const Ref<SceneObject>& object : objects)
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

void RoundOutcome::ShowOutcome(bool won) {
  if (UIText* title = titleText.Get()) {
    title->SetText(won ? wonTitle : lostTitle);
    title->SetColour(won ? wonTitleColour : lostTitleColour);
  }
  if (UIText* label = nextLabel.Get()) label->SetText(won ? wonNextLabel : lostNextLabel);
  if (UIImage* face = nextButtonImage.Get())
    face->colour = won ? wonButtonColour : lostButtonColour;
  // The order decides for an object in several lists: one in both wonOnly and lostOnly ends up
  // shown, and one in hideOnEnd ends up hidden whatever the outcome.
  SetAllActive(won ? lostOnly : wonOnly, false);
  SetAllActive(won ? wonOnly : lostOnly, true);
  SetAllActive(hideOnEnd, false);
}

}  // namespace sky
