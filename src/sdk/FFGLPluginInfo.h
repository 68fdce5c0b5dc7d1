#pragma once
#include "sdk/FFGLTypes.h"

class CFFGLPlugin;

typedef FFResult (*FPCREATEINSTANCEGL)(CFFGLPlugin** instance);
typedef FFResult (*FPMAININITIALISE)();
typedef FFResult (*FPMAINDEINITIALISE)();

// The module's identity record and factory. Exactly one exists per module, built when the
// module loads and kept for the life of the process.
class CFFGLPluginInfo {
public:
    CFFGLPluginInfo(FPCREATEINSTANCEGL createInstance, const char* uniqueId, const char* name,
                    uint32_t apiMajor, uint32_t apiMinor, uint32_t pluginMajor,
                    uint32_t pluginMinor, uint32_t pluginType, const char* description,
                    const char* about, FPMAININITIALISE initialise = nullptr,
                    FPMAINDEINITIALISE deinitialise = nullptr);

    const PluginInfoStruct* GetPluginInfo() const { return &info; }
    const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo; }
    FFResult CreateInstance(CFFGLPlugin** instance) const;
    FPMAININITIALISE GetInitialiseCallback() const { return initialise; }
    FPMAINDEINITIALISE GetDeinitialiseCallback() const { return deinitialise; }

    // The record of this module; null before static initialisation registered it.
    static const CFFGLPluginInfo* Current();

private:
    PluginInfoStruct info;
    PluginExtendedInfoStruct extendedInfo;
    FPCREATEINSTANCEGL createInstance;
    FPMAININITIALISE initialise;
    FPMAINDEINITIALISE deinitialise;
};
