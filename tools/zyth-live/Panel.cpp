/*
 * Draws the controls at the window's right edge with ImGui, which rebuilds them on each call and
 * reports an edit in that same call. Parameter rows read from Controls and write straight back to
 * it, or arm MIDI learn; the tempo and look widgets leave their results in PanelState, where the
 * caller must act on them before the next DrawPanel overwrites them. A separate function words the
 * render scale for display.
 */
#include "Panel.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

namespace zyth_live {

namespace {
const float kLabelWidth = 110;
const float kFooterHeight = 96; // tempo, look and status lines

void rangeControl(const hostkit::ParamInfo& param, Controls& controls, double now) {
    float value = controls.Value(param.index);
    if (ImGui::SliderFloat("##value", &value, param.min, param.max, "%.3f"))
        controls.Set(param.index, value, now);
}

void optionControl(const hostkit::ParamInfo& param, Controls& controls, double now) {
    // Matched by exact value, not by index; a value that equals no element shows "?" with no entry
    // selected. options and elementValues run in parallel, so an index found in one is used in the
    // other.
    const float value = controls.Value(param.index);
    int current = -1;
    for (size_t e = 0; e < param.elementValues.size(); ++e)
        if (param.elementValues[e] == value)
            current = static_cast<int>(e);
    const char* shown = current >= 0 ? param.options[static_cast<size_t>(current)].c_str() : "?";
    if (!ImGui::BeginCombo("##value", shown))
        return;
    for (size_t e = 0; e < param.options.size(); ++e) {
        const bool selected = static_cast<int>(e) == current;
        if (ImGui::Selectable(param.options[e].c_str(), selected))
            controls.Set(param.index, param.elementValues[e], now);
        if (selected)
            ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

void parameterRows(Controls& controls, MidiMap& midi, PanelState& state, double now) {
    for (const hostkit::ParamInfo& param : controls.Params()) {
        // The controls of all rows share the label "##value"; the parameter's index on the ID
        // stack is what keeps them apart.
        ImGui::PushID(static_cast<int>(param.index));
        const bool armed = midi.Armed() == param.name;
        if (armed)
            ImGui::TextColored(ImVec4(1, 0.8f, 0.2f, 1), "%s", param.displayName.c_str());
        else
            ImGui::TextUnformatted(param.displayName.c_str());
        ImGui::SameLine(kLabelWidth);
        ImGui::SetNextItemWidth(-1);
        if (param.type == FF_TYPE_OPTION)
            optionControl(param, controls, now);
        else
            rangeControl(param, controls, now);
        // Both this test and the right-click test ask about the last item drawn, so they must
        // follow the control before anything else is drawn.
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            controls.SetDefault(param.index, now);
        if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            midi.Arm(param.name);
            state.message = "MIDI learn: move a control for " + param.displayName;
        }
        ImGui::PopID();
    }
}

void footer(PanelState& state) {
    ImGui::Separator();
    ImGui::TextUnformatted("BPM");
    ImGui::SameLine(40);
    ImGui::SetNextItemWidth(80);
    // True only in the call where Enter was pressed, so a half-typed number is not reported as a
    // new tempo.
    state.bpmChanged =
        ImGui::InputFloat("##bpm", &state.bpm, 0, 0, "%.1f", ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    state.tapped = ImGui::Button("Tap");
    ImGui::SameLine();
    ImGui::ProgressBar(state.barPhase, ImVec2(-1, 0), "bar");

    ImGui::TextUnformatted("Look");
    ImGui::SameLine(40);
    ImGui::SetNextItemWidth(140);
    ImGui::InputText("##look", state.lookName, sizeof state.lookName);
    ImGui::SameLine();
    state.saveLook = ImGui::Button("Save");
    ImGui::SameLine();
    state.loadLook = ImGui::Button("Load");

    // Cut between words to the panel's width: ImGui would clip them mid-word at its edge.
    const float width = ImGui::GetContentRegionAvail().x;
    const auto measure = [](const std::string& text) {
        return ImGui::CalcTextSize(text.c_str()).x;
    };
    // Drawn unformatted, so a percent sign in a message or a parameter's name is printed as it
    // stands.
    ImGui::TextUnformatted(FitWords(StatusText(state.status), width, measure).c_str());
    ImGui::TextUnformatted(FitWords(state.message, width, measure).c_str());
}
} // namespace

void DrawPanel(int windowWidth, int windowHeight, Controls& controls, MidiMap& midi,
               PanelState& state, double now) {
    const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(windowWidth - kPanelWidth), 0));
    ImGui::SetNextWindowSize(
        ImVec2(static_cast<float>(kPanelWidth), static_cast<float>(windowHeight)));
    ImGui::Begin("Zyth Negalume", nullptr, fixed);
    // A negative height leaves that many pixels free below the child, which scrolls by itself
    // while the footer stays in place.
    ImGui::BeginChild("parameters", ImVec2(0, -kFooterHeight));
    // Rows come before the footer, so the MIDI learn message set by a right click is shown in the
    // same frame.
    parameterRows(controls, midi, state, now);
    ImGui::EndChild();
    footer(state);
    ImGui::End();
}

std::string RenderScaleText(const hostkit::ParamInfo* renderScale, float value, int width,
                            int height) {
    // The module's rule: Full, 75% and 50% as named; Auto (and anything else) brings outputs
    // above about 9.8 million pixels down to 3840 x 2160's pixel count.
    const int index = static_cast<int>(std::lround(value));
    // 0 marks Auto: index 2 gives 0.75 and the text "75%", while 0, 4 or a negative index goes on
    // to the pixel rule.
    double scale = index == 1 ? 1.0 : index == 2 ? 0.75 : index == 3 ? 0.5 : 0;
    const bool automatic = scale == 0;
    if (automatic) {
        const double pixels = static_cast<double>(width) * height;
        const double c = pixels > 1 ? std::sqrt(8294400.0 / pixels) : 1.0;
        // 7680 x 4320 has four times the target's pixels, so c is 0.5 and the text "50% (Auto)".
        // For 4000 x 2400 c is about 0.93, not below 0.92, so the scale stays at 1.
        scale = c < 0.92 ? c : 1.0;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.0f%%%s", scale * 100, automatic ? " (Auto)" : "");
    return renderScale ? text : "-";
}

} // namespace zyth_live
