#pragma once
// Drives a module only through plugMain, the way an FFGL host does, and checks the host's GL
// state after every call: fully, or only for GL errors where a window of the host's own keeps
// state the full check would misread.
#include "CallObserver.h"
#include "GLErrorCheck.h"
#include "GLStateCheck.h"
#include "HostTextures.h"
#include "Module.h"

#include <string>
#include <vector>

namespace hostkit {

struct ParamInfo {
    uint32_t index = 0;
    std::string name;
    std::string displayName;
    uint32_t type = 0;
    float defaultValue = 0.f;
    float min = 0.f, max = 0.f;
    std::vector<std::string> options;
    std::vector<float> elementValues;
};

class Host {
public:
    enum class Check { FullState, ErrorsOnly };
    explicit Host(const Module& module, Check check = Check::FullState) : module(module) {
        observers.push_back(check == Check::FullState ? static_cast<CallObserver*>(&stateCheck)
                                                      : &errorCheck);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The raw call with the observers around it, the state check first; `what` names the call
    // in violation reports.
    FFMixed Call(uint32_t code, FFMixed input, void* instance, const char* what);
    FFMixed Call(uint32_t code, uint32_t input, void* instance, const char* what);
    FFMixed Call(uint32_t code, const void* input, void* instance, const char* what);

    const PluginInfoStruct* Info();
    const PluginExtendedInfoStruct* ExtendedInfo();
    bool Initialise();
    // Initialise sent on an instance with its viewport, as some hosts do after instantiating.
    bool InitialiseInstance(void* instance, int width, int height);
    bool Deinitialise();
    // Metadata of every parameter, as a host lists them. Display names need an instance.
    std::vector<ParamInfo> Parameters(void* instance = nullptr);
    // Read through the string-query record; empty when the call fails or there is none.
    std::string DisplayName(void* instance, uint32_t index);
    std::string ParameterGroup(uint32_t index);
    // Index of the parameter with this name or display name (case-sensitive); -1 if none.
    int FindParameter(const std::vector<ParamInfo>& params, const std::string& name) const;

    void* Instantiate(int width, int height);
    bool Deinstantiate(void* instance);
    bool SetTime(void* instance, double seconds);
    bool SetBeatInfo(void* instance, float bpm, float barPhase);
    bool Resize(void* instance, int width, int height);
    bool SetParameter(void* instance, uint32_t index, float value);
    float GetParameter(void* instance, uint32_t index);
    std::string ParameterDisplay(void* instance, uint32_t index);

    // Binds the target and its full viewport (viewport 0; the others stay), as a host does, then
    // processes one frame with `input` (or no input texture when null); the caller's framebuffers
    // and viewport are put back after.
    bool Process(void* instance, const HostTexture* input, const HostFramebuffer& target);

    // Every state-contract violation so far, as "<call>: <problem>".
    const std::vector<std::string>& Violations() const { return violations; }
    void ClearViolations() { violations.clear(); }

    GLStateCheck& StateCheck() { return stateCheck; }
    // Watches every later call, after the state check; the observer outlives its watch.
    void AddObserver(CallObserver* observer) { observers.push_back(observer); }

private:
    const Module& module;
    GLStateCheck stateCheck;
    GLErrorCheck errorCheck;
    std::vector<CallObserver*> observers;
    std::vector<std::string> violations;
};

} // namespace hostkit
