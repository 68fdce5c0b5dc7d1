/*
 * Keeps parameter metadata in a vector indexed by the host's parameter number. SetParamInfo is the
 * call that creates entries, so it must come before the range, display name and element setters,
 * which silently ignore an unknown index. Getters check the index before reading and leave their
 * output untouched on failure. Returned strings point into the stored entries, so later changes to
 * the metadata can invalidate them.
 */
#include "sdk/FFGLPluginManager.h"

const CFFGLPluginManager::ParamInfo* CFFGLPluginManager::Find(uint32_t index) const {
    // The pointer is good only until params next grows, as resizing may move the entries.
    return index < params.size() ? &params[index] : nullptr;
}

const char* CFFGLPluginManager::GetParamName(uint32_t index) const {
    const ParamInfo* p = Find(index);
    return p ? p->name.c_str() : nullptr;
}

const char* CFFGLPluginManager::GetParamDisplayName(uint32_t index) const {
    const ParamInfo* p = Find(index);
    return p ? p->displayName.c_str() : nullptr;
}

bool CFFGLPluginManager::GetParamType(uint32_t index, uint32_t* type) const {
    const ParamInfo* p = Find(index);
    if (!p)
        return false;
    *type = p->type;
    return true;
}

bool CFFGLPluginManager::GetParamDefault(uint32_t index, float* value) const {
    const ParamInfo* p = Find(index);
    if (!p)
        return false;
    *value = p->defaultValue;
    return true;
}

bool CFFGLPluginManager::GetParamRange(uint32_t index, RangeStruct* range) const {
    const ParamInfo* p = Find(index);
    if (!p)
        return false;
    *range = p->range;
    return true;
}

bool CFFGLPluginManager::GetNumParamElements(uint32_t index, uint32_t* count) const {
    const ParamInfo* p = Find(index);
    if (!p)
        return false;
    *count = static_cast<uint32_t>(p->elementNames.size());
    return true;
}

const char* CFFGLPluginManager::GetParamElementName(uint32_t index, uint32_t element) const {
    const ParamInfo* p = Find(index);
    if (!p || element >= p->elementNames.size())
        return nullptr;
    return p->elementNames[element].c_str();
}

bool CFFGLPluginManager::GetParamElementValue(uint32_t index, uint32_t element,
                                              float* value) const {
    const ParamInfo* p = Find(index);
    if (!p || element >= p->elementValues.size())
        return false;
    *value = p->elementValues[element];
    return true;
}

void CFFGLPluginManager::SetParamInfo(uint32_t index, const char* name, uint32_t type,
                                      float defaultValue) {
    // Index 3 on an empty list makes four entries; 0 to 2 keep the defaults, with empty names and
    // range 0 to 1.
    if (index >= params.size())
        params.resize(index + 1);
    ParamInfo& p = params[index];
    p.name = name;
    // This resets the display name, so a custom one must be set afterwards. Range and elements
    // survive a repeated call.
    p.displayName = name;
    p.type = type;
    p.defaultValue = defaultValue;
}

void CFFGLPluginManager::SetParamRange(uint32_t index, float min, float max) {
    if (index < params.size())
        params[index].range = RangeStruct{min, max};
}

void CFFGLPluginManager::SetParamElementInfo(uint32_t index, uint32_t element, const char* name,
                                             float value) {
    if (index >= params.size())
        return;
    ParamInfo& p = params[index];
    // Names and values grow together, so one element number is valid in both. Element 2 on an
    // empty list makes three, the first two unnamed with value 0.
    if (element >= p.elementNames.size()) {
        p.elementNames.resize(element + 1);
        p.elementValues.resize(element + 1);
    }
    p.elementNames[element] = name;
    p.elementValues[element] = value;
}

void CFFGLPluginManager::SetParamDisplayName(uint32_t index, const std::string& displayName) {
    if (index < params.size())
        params[index].displayName = displayName;
}

bool CFFGLPluginManager::SetParamElementValue(uint32_t index, uint32_t element, float value) {
    // Unlike SetParamElementInfo, this never adds an element.
    if (index >= params.size() || element >= params[index].elementValues.size())
        return false;
    params[index].elementValues[element] = value;
    return true;
}
