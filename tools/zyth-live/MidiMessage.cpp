#include "MidiMessage.h"

namespace zyth_live {

namespace {
// The system real-time messages that move the clock, each one status byte.
const struct {
    unsigned char status;
    MidiMessage::Kind kind;
} kClockMessages[] = {
    {0xF8, MidiMessage::Kind::Clock},
    {0xFA, MidiMessage::Kind::Start},
    {0xFB, MidiMessage::Kind::Continue},
    {0xFC, MidiMessage::Kind::Stop},
};
} // namespace

std::optional<MidiMessage> ReadMidiMessage(const std::vector<unsigned char>& bytes,
                                           double seconds) {
    if (bytes.empty())
        return std::nullopt;
    MidiMessage message;
    message.seconds = seconds;
    for (const auto& clock : kClockMessages)
        if (bytes[0] == clock.status) {
            message.kind = clock.kind;
            return message;
        }
    // A control change: status 0xB0 | channel, controller, value.
    if (bytes.size() != 3 || (bytes[0] & 0xF0) != 0xB0)
        return std::nullopt;
    message.change = {bytes[0] & 0x0F, bytes[1] & 0x7F, bytes[2] & 0x7F};
    return message;
}

} // namespace zyth_live
