// Showing the best distance and filling up to the distance reached.
#include "hud/distance_bar.h"

#include <algorithm>

#include "flight/travel_distance.h"
#include "platform/store.h"
#include "platform/time.h"
#include "util/player_pref_keys.h"
#include "util/round_control.h"

namespace sky {

// Shows the saved best distance on a bar and, when asked, the distance just reached, saving it if
// it is a new best. OnBegin loads the best from the store; UpdateBar then animates up to the
// current distance, while UpdateBarImmediate jumps there. Positions are shares of the course from
// TravelDistance and texts are metres. Both ways end in SetBest for a longer distance, whose event
// RoundManager uses to show its record badge.
SKY_COMPONENT(DistanceBar)

using K = PlayerPrefKeys;

void DistanceBar::Describe(Schema<DistanceBar>& s) {
  s.Field("distanceCalculator", &DistanceBar::distanceCalculator).Required();
  s.Field("fillBar", &DistanceBar::fillBar).Required();
  s.Field("prevSlider", &DistanceBar::prevSlider).Required();
  s.Field("curSlider", &DistanceBar::curSlider).Required();
  s.Field("prevScoreTxt", &DistanceBar::prevScoreTxt);
  s.Field("curScoreTxt", &DistanceBar::curScoreTxt).Required();
  // 0 would never finish filling; the duration divides by it.
  s.Field("updateSpeed", &DistanceBar::updateSpeed).Check([](const void* v) -> std::string {
    const float value = *static_cast<const float*>(v);
    return value > 0.0f && value <= 1.0f ? "" : "expected a number above 0 and at most 1";
  });
  s.Field("OnNewHighscoreSet", &DistanceBar::OnNewHighscoreSet);
  s.Field("roundManager", &DistanceBar::roundManager);
  s.Method("UpdateBar", &DistanceBar::UpdateBar);
  s.Method("UpdateBarImmediate", &DistanceBar::UpdateBarImmediate);
  s.Method("InitializeBar", &DistanceBar::InitializeBar);
}

void DistanceBar::OnBegin() {
  fillBar->SetFillAmount(0.0f);
  prevSlider->SetValue(0.0f);
  curSlider->SetValue(0.0f);
  // RoundManager sets this key back to 0 when a won level is left, so the best belongs to the
  // current level.
  currentMaxScore = store::GetFloat(K::currentMaxScore, 0.0f);
  float best = 0.0f;
  if (currentMaxScore > 0.0f) {
    best = distanceCalculator->GetNormalizedDistance(currentMaxScore);
    if (UIText* text = prevScoreTxt.Get()) text->SetText(TravelDistance::MetresText(currentMaxScore));
  } else if (UIText* text = prevScoreTxt.Get()) {
    text->SetText("0M");
  }
  if (UIText* text = curScoreTxt.Get()) text->SetText("");
  fillBar->SetFillAmount(best);
  prevSlider->SetValue(best);
  prevSlider->Object().SetActive(true);
  curSlider->Object().SetActive(false);
}

void DistanceBar::UpdateBar() { Run(C_UpdatingBar()); }

// The member and the store change before the event is raised, so a listener already finds the new
// best in both.
void DistanceBar::SetBest(float distance) {
  currentMaxScore = distance;
  store::SetFloat(K::currentMaxScore, distance);
  OnNewHighscoreSet.Raise();
}

Routine DistanceBar::C_UpdatingBar() {
  // Both values are taken once, so the animation keeps a fixed target even if the character is
  // still moving.
  const float n = distanceCalculator->GetNormalizedDistance();
  const float d = distanceCalculator->GetCurDistance();
  // The old best stays on show during the animation, even when this round is about to beat it.
  if (currentMaxScore > 0.0f) {
    prevSlider->Object().SetActive(true);
    prevSlider->SetValue(distanceCalculator->GetNormalizedDistance(currentMaxScore));
    if (UIText* text = prevScoreTxt.Get()) text->SetText(TravelDistance::MetresText(currentMaxScore));
  } else {
    if (UIText* text = prevScoreTxt.Get()) text->SetText("");
    prevSlider->Object().SetActive(false);
  }
  curSlider->Object().SetActive(true);
  curSlider->SetValue(0.0f);
  fillBar->SetFillAmount(0.0f);
  curScoreTxt->SetText("0M");
  const double start = clock::Now();
  // The fill moves at a constant speed, so a longer distance takes longer: a share of 0.6 at 0.5
  // per second takes 1.2 seconds. At a share of 0 the duration is 0 and the loop is not entered,
  // which also avoids the division by zero inside it.
  const double duration = n / updateSpeed;
  while (clock::Now() < start + duration) {
    const float t = std::clamp(static_cast<float>((clock::Now() - start) / duration), 0.0f, 1.0f);
    fillBar->SetFillAmount(n * t);
    curSlider->SetValue(n * t);
    curScoreTxt->SetText(TravelDistance::MetresText(d * t));
    co_await NextFrame{};
  }
  // The last frame of the loop falls short of the full time, so the exact end values are set here.
  fillBar->SetFillAmount(n);
  curSlider->SetValue(n);
  curScoreTxt->SetText(TravelDistance::MetresText(d));
  // A distance equal to the best is not a new best.
  if (d > currentMaxScore) SetBest(d);
}

void DistanceBar::UpdateBarImmediate() {
  const float n = distanceCalculator->GetNormalizedDistance();
  const float d = distanceCalculator->GetCurDistance();
  curSlider->Object().SetActive(true);
  if (d > currentMaxScore) {
    // Both markers would stand at the same place on a new best, so the one for the best is hidden.
    prevSlider->Object().SetActive(false);
    fillBar->SetFillAmount(n);
    prevSlider->SetValue(n);
    curSlider->SetValue(n);
    SetBest(d);
  } else {
    prevSlider->Object().SetActive(true);
    curSlider->SetValue(n);
  }
  // Must follow SetBest, so that this text already shows a new best.
  if (UIText* text = prevScoreTxt.Get()) text->SetText(TravelDistance::MetresText(currentMaxScore));
  if (UIText* text = curScoreTxt.Get()) text->SetText(TravelDistance::MetresText(d));
}

// Leaves the best marker, the texts and the saved best as they are.
void DistanceBar::InitializeBar() {
  fillBar->SetFillAmount(0.0f);
  curSlider->SetValue(0.0f);
}

}  // namespace sky
