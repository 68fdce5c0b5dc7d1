#include "framework/MainVariants.h"

#include <utility>

namespace fx {

void MainVariants::Configure(const AssembledShader& shader, std::string vertexSource,
                             std::string fragmentPrefix) {
    assembled = &shader;
    vertex = std::move(vertexSource);
    prefix = std::move(fragmentPrefix);
}

void MainVariants::Request(const MainVariant& variant) {
    Slot& slot = slots[MainVariantIndex(variant)];
    if (slot.state != State::Unasked || !assembled)
        return;
    slot.variant = variant;
    slot.state = MainVariantText(*assembled, variant) == assembled->mainText ? State::General
                                                                             : State::Requested;
}

ffglex::FFGLShader* MainVariants::Ready(const MainVariant& variant) {
    Slot& slot = slots[MainVariantIndex(variant)];
    return slot.state == State::Built ? &slot.program : nullptr;
}

bool MainVariants::BuildRequested() {
    bool built = true;
    for (Slot& slot : slots) {
        if (slot.state != State::Requested)
            continue;
        const bool ok =
            slot.program.Compile(vertex, prefix + MainVariantText(*assembled, slot.variant));
        slot.state = ok ? State::Built : State::Failed;
        built = built && ok;
    }
    return built;
}

void MainVariants::Release() {
    for (Slot& slot : slots) {
        slot.program.FreeGLResources();
        slot.state = State::Unasked;
    }
}

} // namespace fx
