/*
 * Reports input use from the declared maximum alone, and stores host strings with null as empty.
 */
#include "sdk/FFGLPlugin.h"

uint32_t CFFGLPlugin::GetInputStatus(uint32_t index) const {
    return index < GetMaxInputs() ? FF_INPUT_INUSE : FF_FAIL;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    hostName = name ? name : "";
    hostVersion = version ? version : "";
}
