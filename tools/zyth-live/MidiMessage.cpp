#include "MidiMessage.h"

namespace zyth_live {

std::optional<MidiMessage> ReadMidiMessage(const std::vector<unsigned char>& bytes,
                                           double seconds) {
    if (bytes.empty())
        return std::nullopt;
    MidiMessage message;
    message.seconds = seconds;
    switch (bytes[0]) {
    case 0xF8:
        message.kind = MidiMessage::Kind::Clock;
        return message;
    case 0xFA:
        message.kind = MidiMessage::Kind::Start;
        return message;
    case 0xFB:
        message.kind = MidiMessage::Kind::Continue;
        return message;
    case 0xFC:
        message.kind = MidiMessage::Kind::Stop;
        return message;
    default:
        break;
    }
    // A control change: status 0xB0 | channel, controller, value.
    if (bytes.size() != 3 || (bytes[0] & 0xF0) != 0xB0)
        return std::nullopt;
    message.change = {bytes[0] & 0x0F, bytes[1] & 0x7F, bytes[2] & 0x7F};
    return message;
}

} // namespace zyth_live
