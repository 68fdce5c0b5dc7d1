// The module's identity and factory: one effect, "Zyth Negalume".
#include "effects/IMAG_Negalume.h"
#include "host/Thumbnail.h"
#include "sdk/FFGLPluginInfo.h"

#include <new>

namespace {

FFResult createNegalume(CFFGLPlugin** instance) {
    if (!instance)
        return FF_FAIL;
    *instance = new (std::nothrow) IMAG_Negalume();
    // A failed allocation leaves null here and becomes FF_FAIL; on success the caller owns the
    // instance.
    return *instance ? FF_SUCCESS : FF_FAIL;
}

// Constructed as the module loads, before plugMain can be called.
const CFFGLPluginInfo s_pluginInfo(createNegalume, "7K52", "Zyth Negalume", 2, 1, 1, 0, FF_EFFECT,
                                   "", "", nullptr, nullptr, NegalumeThumbnail);

} // namespace
