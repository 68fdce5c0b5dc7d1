#pragma once
// The module's two exports. Only the module includes this header.
#include "zyth/FFGLTypes.h"

extern "C" {
FF_EXPORT FFMixed FF_CALL plugMain(uint32_t functionCode, FFMixed inputValue, void* instanceID);
FF_EXPORT void FF_CALL SetLogCallback(FFLogCallback logCallback);
}
