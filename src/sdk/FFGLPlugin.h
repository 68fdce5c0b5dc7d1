#pragma once
#include "sdk/FFGLPluginManager.h"

// One instance as the host drives it: values, time, tempo, viewport and the GL calls.
class CFFGLPlugin : public CFFGLPluginManager {
public:
    CFFGLPlugin() = default;
    CFFGLPlugin(const CFFGLPlugin&) = delete;
    CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;
    ~CFFGLPlugin() override = default;

    // GL instantiation with the host's viewport; GL release before deletion.
    virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
    virtual FFResult DeInitGL() = 0;
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) = 0;

    virtual FFResult SetFloatParameter(uint32_t index, float value) = 0;
    virtual bool GetFloatParameter(uint32_t index, float* value) const = 0;
    // Null for an index out of range.
    virtual const char* GetParameterDisplay(uint32_t index) = 0;

    virtual uint32_t GetInputStatus(uint32_t index) const;

    void SetTime(double seconds) { hostTime = seconds; }
    void SetBeatInfo(float tempo, float phase) {
        bpm = tempo;
        barPhase = phase;
    }
    void SetHostInfo(const char* name, const char* version);
    void SetSampleRate(uint32_t rate) { sampleRate = rate; }
    void Resize(const FFGLViewportStruct& viewport) { currentViewport = viewport; }

protected:
    FFGLViewportStruct currentViewport{0, 0, 0, 0};
    double hostTime = 0.0;
    float bpm = 120.f;
    float barPhase = 0.f;

private:
    std::string hostName;
    std::string hostVersion;
    uint32_t sampleRate = 0;
};
