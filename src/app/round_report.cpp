// The round_end line, printed when a round is left through the next control.
#include "app/round_report.h"

#include <fmt/format.h>

#include <cmath>

#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "flight/travel_distance.h"
#include "flow/round_manager.h"
#include "hud/distance_bar.h"
#include "platform/store.h"
#include "platform/time.h"

namespace sky::app {

RoundReport::RoundReport(World& world, std::optional<int> roundLimit, std::FILE* out)
    : world_(world), limit_(roundLimit), out_(out) {
  RoundManager::roundLeftObserver = [this](const RoundManager& round) {
    const RoundManager::Summary& s = round.GetSummary();
    // A round can end before its start control was pressed.
    const double seconds = s.started ? s.endTime - s.startTime : 0.0;
    std::string line = fmt::format(R"({{"event":"round_end","scene":{},"level":{},"won":{},"attempt":{})", s.scene,
                                   s.level, s.won ? "true" : "false", s.attempt);
    // The character stands still once the round has ended, so the measure
    // still reads what was shown at the end.
    if (const TravelDistance* distance = round.travelDistance.Get())
      line += fmt::format(R"(,"distance_m":{})", TravelDistance::WholeMetres(distance->GetCurDistance()));
    if (const DistanceBar* bar = round.roundEndDistanceBar.Get())
      line += fmt::format(R"(,"best_m":{})", TravelDistance::WholeMetres(bar->currentMaxScore));
    line += fmt::format(R"(,"new_best":{})", s.newBest ? "true" : "false");
    line += fmt::format(R"(,"cash":{})", s.cash);
    // The dead character's object is inactive: look there too. Levels with
    // a thrown ball have its bouncer instead.
    if (const Player* player = world_.FindInScenes<Player>(true))
      line += fmt::format(R"(,"multiplier_max":{})", player->HighestMultiplier());
    else if (const Bouncer_V3* ball = world_.FindInScenes<Bouncer_V3>(true))
      line += fmt::format(R"(,"multiplier_max":{})", ball->HighestMultiplier());
    line += fmt::format(R"(,"game_seconds":{:.1f})", seconds);
    // The line promises a saved result; when the disk refused, it says so.
    if (!store::Saved()) line += R"(,"saved":false)";
    line += "}";
    fmt::print(out_, "{}\n", line);
    std::fflush(out_);
    ++rounds_;
    if (limit_ && rounds_ >= *limit_) world_.RequestQuit();
  };
}

RoundReport::~RoundReport() { RoundManager::roundLeftObserver = nullptr; }

}  // namespace sky::app
