#pragma once
#include "sdk/FFGLPlugin.h"
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglqs/FrameClock.h"
#include "sdk/ffglqs/FrameUniforms.h"
#include "sdk/ffglqs/Param.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglqs {

// The quick-start plugin: parameters declared as objects, one fragment program drawn per frame
// with the standard uniforms (time, deltaTime, frame, resolution, bpm, phase) and one float
// uniform per parameter, named after it.
class Plugin : public CFFGLPlugin {
public:
    Plugin();
    ~Plugin() override = default;

    FFResult InitGL(const FFGLViewportStruct* viewport) final;
    FFResult DeInitGL() final;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) final;

    FFResult SetFloatParameter(uint32_t index, float value) override;
    bool GetFloatParameter(uint32_t index, float* value) const override;
    const char* GetParameterDisplay(uint32_t index) override;

    // Hooks: after the main program and quad exist; once per frame, which sends the standard
    // and parameter uniforms to each program it draws with; during GL release.
    virtual FFResult Init() { return FF_SUCCESS; }
    virtual FFResult Render(ProcessOpenGLStruct* frame) = 0;
    virtual void Clean() {}

    static const char* StandardVertexShader();

protected:
    void AddParam(std::shared_ptr<ParamRange> param);
    // The parameter of exactly this name; null when there is none.
    const ParamRange* FindParam(const std::string& name) const;
    // The parameter's value as the current call found it: every value is read once when a frame
    // or the GL initialisation starts, so one frame sees one value of each, whatever the host's
    // UI thread sets meanwhile. None when there is no parameter of that name.
    std::optional<float> FrameValue(const std::string& name) const;
    // Every parameter's value as the call found it.
    const ParamSnapshot& FrameSnapshot() const { return frameValues; }
    // The standard uniforms of the call, with the viewport's size as `resolution`.
    StandardUniforms FrameStandardUniforms() const;

    void SetFragmentShader(ffglex::ShaderSource text) { fragmentShaderCode = std::move(text); }
    // What the effect's draw reads of `shader`, for an effect that draws through a table.
    void SetShaderTable(const ffglex::ProgramTable* table) { shaderTable = table; }
    // The standard header, one "uniform float <name>;" line per parameter, then the body.
    ffglex::ShaderSource BuildFragmentSource(const ffglex::ShaderSource& body) const;

    // The call's standard uniforms, to the program in use: the one that draws.
    void SendDefaultUniforms(ffglex::FFGLShader& program);
    // False when one of the frame's input descriptors names no live 2D texture.
    bool InputsAreLiveTextures(const ProcessOpenGLStruct& frame) const;
    void SendParams(ffglex::FFGLShader& program);

    ffglex::FFGLShader shader;
    ffglex::FFGLScreenQuad quad;
    FrameClock clock;

private:
    void ReadFrameValues();

    std::vector<std::shared_ptr<ParamRange>> params;
    ParamSnapshot frameValues; // read once per call
    ffglex::ShaderSource fragmentShaderCode;
    const ffglex::ProgramTable* shaderTable = nullptr;
    bool drawnSinceInitGL = false;
    char displayText[17] = {};
};

} // namespace ffglqs
