// RoundOutcome: the end screen says how the round went. A won round reads
// as a completed level with a control that goes on; a lost one as a failed
// level with a control that tries the same level again. The gameplay HUD
// that would sit behind the end screen is put away at the same moment.
#pragma once

#include <string>
#include <vector>

#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class RoundOutcome : public Component {
 public:
  Ref<UIText> titleText;
  std::string wonTitle = "LEVEL COMPLETE";
  std::string lostTitle = "LEVEL FAILED";
  Colour wonTitleColour{1.0f, 0.86f, 0.25f, 1.0f};
  Colour lostTitleColour{1.0f, 0.42f, 0.36f, 1.0f};
  // The label of the control that leaves the end screen.
  Ref<UIText> nextLabel;
  std::string wonNextLabel = "NEXT";
  std::string lostNextLabel = "TRY AGAIN";
  // Optional: the control's face, tinted by outcome.
  Ref<UIImage> nextButtonImage;
  Colour wonButtonColour{1.0f, 0.55f, 0.1f, 1.0f};
  Colour lostButtonColour{0.25f, 0.62f, 1.0f, 1.0f};
  // Shown only for the matching outcome (a trophy, a broken-streak icon).
  std::vector<Ref<SceneObject>> wonOnly;
  std::vector<Ref<SceneObject>> lostOnly;
  // Gameplay HUD (streak label, distance readouts) hidden while the end
  // screen shows, so nothing of the round shows through or overlaps it.
  std::vector<Ref<SceneObject>> hideOnEnd;

  // Applies the outcome to the end screen; wired to the round's end.
  void ShowOutcome(bool won);

  void OnBegin() override;
  void OnDisabled() override;

  static void Describe(Schema<RoundOutcome>& s);

 private:
  bool subscribed_ = false;
};

}  // namespace sky
