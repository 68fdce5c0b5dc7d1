#pragma once
#include "zyth/FFGLTypes.h"

#include <string>
#include <vector>

// Parameter metadata and input counts: what a host asks of the prototype instance.
class CFFGLPluginManager {
public:
    virtual ~CFFGLPluginManager() = default;

    uint32_t GetNumParams() const { return static_cast<uint32_t>(params.size()); }
    // Each getter answers null or false for an index out of range.
    const char* GetParamName(uint32_t index) const;
    const char* GetParamDisplayName(uint32_t index) const;
    bool GetParamType(uint32_t index, uint32_t* type) const;
    bool GetParamDefault(uint32_t index, float* value) const;
    bool GetParamRange(uint32_t index, RangeStruct* range) const;
    bool GetNumParamElements(uint32_t index, uint32_t* count) const;
    const char* GetParamElementName(uint32_t index, uint32_t element) const;
    bool GetParamElementValue(uint32_t index, uint32_t element, float* value) const;

    // Changes the value of an existing element of this instance's option list.
    bool SetParamElementValue(uint32_t index, uint32_t element, float value);

    uint32_t GetMinInputs() const { return minInputs; }
    uint32_t GetMaxInputs() const { return maxInputs; }

protected:
    void SetParamInfo(uint32_t index, const char* name, uint32_t type, float defaultValue);
    void SetParamRange(uint32_t index, float min, float max);
    void SetParamElementInfo(uint32_t index, uint32_t element, const char* name, float value);
    void SetParamDisplayName(uint32_t index, const std::string& displayName);
    void SetMinInputs(uint32_t count) { minInputs = count; }
    void SetMaxInputs(uint32_t count) { maxInputs = count; }

private:
    struct ParamInfo {
        std::string name;
        std::string displayName;
        uint32_t type = FF_TYPE_STANDARD;
        float defaultValue = 0.f;
        RangeStruct range{0.f, 1.f};
        std::vector<std::string> elementNames;
        std::vector<float> elementValues;
    };
    const ParamInfo* Find(uint32_t index) const;

    std::vector<ParamInfo> params;
    uint32_t minInputs = 0;
    uint32_t maxInputs = 0;
};
