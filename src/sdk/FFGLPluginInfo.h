#pragma once
#include "zyth/FFGLTypes.h"

class CFFGLPlugin;

typedef FFResult (*FPCREATEINSTANCEGL)(CFFGLPlugin** instance);
typedef FFResult (*FPMAININITIALISE)();
typedef FFResult (*FPMAINDEINITIALISE)();

// A picture of the effect for a host's effect browser: straight RGBA, top row first.
struct PluginThumbnail {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* rgba = nullptr;
};
// Null when the plugin has no thumbnail (or it cannot be made).
typedef const PluginThumbnail* (*FPGETTHUMBNAIL)();

// The module's identity record and factory. Exactly one exists per module, built when the
// module loads and kept for the life of the process.
class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(FPCREATEINSTANCEGL createInstance, const char* uniqueId, const char* name,
                    uint32_t apiMajor, uint32_t apiMinor, uint32_t pluginMajor,
                    uint32_t pluginMinor, uint32_t pluginType, const char* description,
                    const char* about, FPMAININITIALISE initialise = nullptr,
                    FPMAINDEINITIALISE deinitialise = nullptr, FPGETTHUMBNAIL thumbnail = nullptr);

    const PluginInfoStruct* GetPluginInfo() const { return &info; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo; }
    FFResult CreateInstance(CFFGLPlugin** instance) const;
    FPMAININITIALISE GetInitialiseCallback() const { return initialise; }
    FPMAINDEINITIALISE GetDeinitialiseCallback() const { return deinitialise; }
    const PluginThumbnail* GetThumbnail() const { return thumbnail ? thumbnail() : nullptr; }

    // The record of this module; null before static initialisation registered it.
    static const CFFGLPluginInfo* Current();

private:
    PluginInfoStruct info;
    PluginExtendedInfoStruct extendedInfo;
    FPCREATEINSTANCEGL createInstance;
    FPMAININITIALISE initialise;
    FPMAINDEINITIALISE deinitialise;
    FPGETTHUMBNAIL thumbnail;
};
