/*
 * Turns keyframe texts into one time-ordered track per parameter, then evaluates a track at any
 * moment. ResolveKeys does all the checking and gives up at the first bad text; ValueAt relies on
 * the order and the non-empty tracks it produces.
 */
#include "Automation.h"

#include "InfoTable.h"
#include "ParamAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hostkit {

namespace {
// Frame times are i / fps in double; a key meant for a frame's time must not miss it by a
// rounding error.
const double kTimeTolerance = 1e-9;

// The number must fill the whole text: "1.5" gives 1.5, while "1.5s", "inf" and an empty text give
// nothing.
std::optional<double> seconds(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<std::vector<KeyTrack>> ResolveKeys(const std::vector<std::string>& texts,
                                                 const std::vector<std::string>& setTexts,
                                                 const std::vector<ParamInfo>& params,
                                                 double clipSeconds, std::string* error) {
    // Kept as indices, so the clash check below compares the parameters themselves and not how
    // their names were typed.
    std::vector<uint32_t> setIndices;
    for (const std::string& text : setTexts) {
        std::optional<ParamAssignment> set = ResolveAssignment(text, params, error);
        if (!set)
            return std::nullopt;
        setIndices.push_back(set->index);
    }
    std::vector<KeyTrack> tracks;
    for (const std::string& text : texts) {
        // Only the first colon separates the time; later ones stay in the assignment.
        const size_t colon = text.find(':');
        std::optional<double> at =
            colon == std::string::npos ? std::nullopt : seconds(text.substr(0, colon));
        if (!at) {
            *error = "bad --key \"" + text +
                     "\": expected T:NAME=VALUE with T in seconds, e.g. "
                     "1.5:Glow=0.8";
            return std::nullopt;
        }
        std::optional<ParamAssignment> key =
            ResolveAssignment(text.substr(colon + 1), params, error);
        if (!key)
            return std::nullopt;
        // The tolerance admits a key on the clip's end that rounding has pushed slightly past it.
        if (*at < 0 || *at > clipSeconds + kTimeTolerance) {
            *error = "--key \"" + text + "\" is outside the clip, which runs 0 .. " +
                     FormatSeconds(clipSeconds) + " s";
            return std::nullopt;
        }
        const ParamInfo& param = params[key->index];
        if (std::find(setIndices.begin(), setIndices.end(), key->index) != setIndices.end()) {
            *error = param.name +
                     " has both --set and --key; give its starting value as --key 0:" + param.name +
                     "=VALUE";
            return std::nullopt;
        }
        auto track = std::find_if(tracks.begin(), tracks.end(),
                                  [&](const KeyTrack& t) { return t.index == key->index; });
        if (track == tracks.end()) {
            tracks.push_back({key->index, param.name, param.type != FF_TYPE_STANDARD, {}});
            // Looked up afresh, since push_back may have moved the tracks and invalidated the
            // iterator.
            track = tracks.end() - 1;
        }
        track->keys.push_back({*at, key->value});
    }
    // Stability matters: keys at equal times keep their given order, so the search in ValueAt
    // lands on the one given last.
    for (KeyTrack& track : tracks)
        std::stable_sort(
            track.keys.begin(), track.keys.end(),
            [](const Keyframe& a, const Keyframe& b) { return a.seconds < b.seconds; });
    return tracks;
}

float ValueAt(const KeyTrack& track, double seconds) {
    const std::vector<Keyframe>& keys = track.keys;
    // The last key at or before this time.
    auto after = std::upper_bound(keys.begin(), keys.end(), seconds + kTimeTolerance,
                                  [](double t, const Keyframe& key) { return t < key.seconds; });
    // No key has been reached yet, so the first key's value also holds for the time before it.
    if (after == keys.begin())
        return keys.front().value;
    const Keyframe& from = *(after - 1);
    if (after == keys.end() || track.steps)
        return from.value;
    const Keyframe& to = *after;
    // The divisor is above zero, because the next key lies later than the time plus tolerance and
    // the previous one does not. The tolerance can pick a key up to 1e-9 s ahead, which makes f
    // slightly negative; the clamp below then holds that key's value.
    const double f = (seconds - from.seconds) / (to.seconds - from.seconds);
    return static_cast<float>(from.value + (to.value - from.value) * std::clamp(f, 0.0, 1.0));
}

} // namespace hostkit
