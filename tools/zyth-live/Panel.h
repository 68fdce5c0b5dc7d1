#pragma once
// The control panel, drawn with Dear ImGui from the module's own parameter list: each
// parameter by its display name, a slider for a range and a combo box for an option, the
// default back on a double-click; the tempo with a tap button and the bar phase; the look
// file; and a status line.
#include "Controls.h"
#include "MidiMap.h"
#include "Screen.h"
#include "StatusText.h"

#include <string>

namespace zyth_live {

// What the panel shows besides the parameters, and what the user asked of it this frame.
struct PanelState {
    // Shown.
    float bpm = 120;
    float barPhase = 0;
    ShowStatus status;
    std::string message; // the last event worth a line: a look saved, a MIDI binding
    // Asked.
    bool tapped = false;
    bool bpmChanged = false;
    bool saveLook = false;
    bool loadLook = false;
    char lookName[64] = "";
};

// The panel's width in pixels, at the window's right edge.
const int kPanelWidth = 340;

// The panel over the whole height of a `windowWidth` x `windowHeight` window. Changes go to
// `controls` at `now`; a right-click on a control arms it in `midi` for MIDI learn.
void DrawPanel(int windowWidth, int windowHeight, Controls& controls, MidiMap& midi,
               PanelState& state, double now);

// The render scale the module works at for this Render_Scale value and output size, as the
// status line names it: "100% (Auto)".
std::string RenderScaleText(const hostkit::ParamInfo* renderScale, float value, int width,
                            int height);

} // namespace zyth_live
