// The launch counter and the prompt that asks for a store review when the
// count stands at 4, 8 or 12. No moves the count on by one (so the prompt
// comes back a few launches later), Yes by twenty (so it never comes back).
#pragma once

#include "engine/Scene.h"

class VisitUtil final : public eng::Layer {
  public:
    // The prompt layer, pooled, or null if its set-up fails. Add it as
    // the title screen's last child: it swallows every touch its buttons leave.
    static VisitUtil* create();
    bool init() override;

    // Adds n to the stored launch count.
    static void countUp(int n);
    // Whether the stored count asks for the prompt now.
    static bool isDialog();

  private:
    VisitUtil() = default;
    void answerNo();
    void answerYes();
    void dismiss();
};
