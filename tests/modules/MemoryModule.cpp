// Registers the memory test effect; MEMORY_SINGLE_ECHO builds the variant with one echo slot,
// no state iterations, a fixed pre size and no Delay parameter.
#include "MemoryEffect.h"
#include "sdk/FFGLPluginInfo.h"

#include <new>

namespace {

FFResult createMemory(CFFGLPlugin** instance) {
    MemorySettings settings;
#ifdef MEMORY_SINGLE_ECHO
    settings.echoCount = 1;
    settings.stateIterations = 0;
    settings.preFixedWidth = 48;
    settings.preFixedHeight = 24;
    settings.delayParameter = false;
#endif
    *instance = new (std::nothrow) MemoryEffect(settings);
    return *instance ? FF_SUCCESS : FF_FAIL;
}

const CFFGLPluginInfo s_pluginInfo(createMemory, "ZT03", "Memory Test", 2, 1, 1, 0, FF_EFFECT, "",
                                   "");

} // namespace
