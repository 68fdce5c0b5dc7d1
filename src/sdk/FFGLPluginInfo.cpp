/*
 * Fills the module's identity record and publishes it through one file-level pointer. The
 * constructor copies the identifier and name into fixed-size fields, keeps the callbacks, then
 * registers itself. Later lookups through Current reach that record, whose factory callback makes
 * the instances.
 */
#include "sdk/FFGLPluginInfo.h"

namespace {
const CFFGLPluginInfo* s_current = nullptr;
}

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL createInstanceFn, const char* uniqueId,
                                 const char* name, uint32_t apiMajor, uint32_t apiMinor,
                                 uint32_t pluginMajor, uint32_t pluginMinor, uint32_t pluginType,
                                 const char* description, const char* about,
                                 FPMAININITIALISE initialiseFn, FPMAINDEINITIALISE deinitialiseFn,
                                 FPGETTHUMBNAIL thumbnailFn)
    : info{}, extendedInfo{}, createInstance(createInstanceFn), initialise(initialiseFn),
      deinitialise(deinitialiseFn), thumbnail(thumbnailFn) {
    info.APIMajorVersion = apiMajor;
    info.APIMinorVersion = apiMinor;
    // Identifier: at most 4 bytes, no terminator. Name: at most 16 bytes, stopping after the
    // first NUL, so the rest stays NUL-padded.
    for (int i = 0; i < 4 && uniqueId[i]; ++i)
        info.PluginUniqueID[i] = uniqueId[i];
    // A name of 16 or more characters fills the field with no terminator, so readers must stop at
    // 16 bytes.
    for (int i = 0; i < 16; ++i) {
        info.PluginName[i] = name[i];
        if (!name[i])
            break;
    }
    info.PluginType = pluginType;
    extendedInfo.PluginMajorVersion = pluginMajor;
    extendedInfo.PluginMinorVersion = pluginMinor;
    // Only the pointers are kept, so both texts must outlive this record.
    extendedInfo.Description = description;
    extendedInfo.About = about;
    extendedInfo.FreeFrameExtendedDataSize = 0;
    extendedInfo.FreeFrameExtendedDataBlock = nullptr;
    s_current = this;
}

FFResult CFFGLPluginInfo::CreateInstance(CFFGLPlugin** instance) const {
    // Without a factory this fails and leaves *instance untouched.
    return createInstance ? createInstance(instance) : FF_FAIL;
}

const CFFGLPluginInfo* CFFGLPluginInfo::Current() {
    return s_current;
}
