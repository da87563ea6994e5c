// Measuring the character's progress between two markers in display metres.
#include "flight/travel_distance.h"

#include <fmt/format.h>

#include <cmath>

#include "flight/final_trampoline.h"
#include "util/orvel_utilities.h"

namespace sky {

SKY_COMPONENT(TravelDistance)

void TravelDistance::Describe(Schema<TravelDistance>& s) {
  s.Field("finalTrampoline", &TravelDistance::finalTrampoline);
  s.Field("distanceTxt", &TravelDistance::distanceTxt);
  s.Field("target", &TravelDistance::target).Required();
  s.Field("targetStart", &TravelDistance::targetStart).Required();
  s.Field("targetEnd", &TravelDistance::targetEnd).Required();
}

long long TravelDistance::WholeMetres(double metres) {
  // A saved best written by another tool can be far past what a long long
  // holds, or not a number at all.
  if (std::isnan(metres)) return 0;
  constexpr double kLimit = 9.0e18;
  // nearbyint follows the default rounding mode: halves go to the even
  // neighbour, so 12.5 reads 12 and 13.5 reads 14.
  return static_cast<long long>(std::nearbyint(std::fmax(-kLimit, std::fmin(kLimit, metres))));
}

std::string TravelDistance::MetresText(float metres) { return fmt::format("{}M", WholeMetres(metres)); }

float TravelDistance::MaxScore() const {
  const FinalTrampoline* trampoline = finalTrampoline.Get();
  return trampoline ? trampoline->GetMaxFakeScore() : 0.0f;
}

float TravelDistance::GetNormalizedDistance() const { return GetNormalizedDistance(curDistance); }

float TravelDistance::GetNormalizedDistance(float distance) const {
  return OrvelUtilities::Remap(distance, 0.0f, MaxScore(), 0.0f, 1.0f);
}

void TravelDistance::OnBegin() {
  const glm::vec3 a = targetStart->GetTransform().Position();
  const glm::vec3 b = targetEnd->GetTransform().Position();
  totalDistance = std::hypot(b.x - a.x, b.z - a.z);
}

void TravelDistance::OnFrame() {
  const float endX = targetEnd->GetTransform().Position().x;
  const float d = std::fabs(endX - target->GetTransform().Position().x);
  curDistance = OrvelUtilities::Remap(d, totalDistance, 0.0f, 0.0f, MaxScore());
  UIText* label = distanceTxt.Get();
  if (!label) return;
  // The same whole metres on a label nobody else wrote since: the text
  // it holds is already this one, and formatting it every frame is most
  // of this component's cost.
  const long long metres = WholeMetres(curDistance);
  if (metres == shownMetres_ && !shownText_.empty() && label->text == shownText_) return;
  shownText_ = MetresText(curDistance);
  shownMetres_ = metres;
  label->SetText(shownText_);
}

}  // namespace sky
