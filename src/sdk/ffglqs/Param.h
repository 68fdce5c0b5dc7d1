#pragma once
#include "zyth/FFGLTypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

// A float parameter with a range (FFGL type 10). The value is kept as the host sends it. Hosts
// set values from their UI thread while the render thread reads them: each value is atomic, so
// a frame always sees one whole value, old or new.
class ParamRange {
public:
    ParamRange(std::string name, float defaultValue, RangeStruct range)
        : name(std::move(name)), defaultValue(defaultValue), value(defaultValue), range(range) {}
    virtual ~ParamRange() = default;

    static std::shared_ptr<ParamRange> Create(std::string name, float defaultValue,
                                              RangeStruct range = {0.f, 1.f}) {
        return std::make_shared<ParamRange>(std::move(name), defaultValue, range);
    }

    virtual uint32_t GetType() const { return FF_TYPE_STANDARD; }
    virtual void SetValue(float newValue) { value.store(newValue, std::memory_order_relaxed); }

    const std::string& GetName() const { return name; }
    float GetDefault() const { return defaultValue; }
    float GetValue() const { return value.load(std::memory_order_relaxed); }
    RangeStruct GetRange() const { return range; }

protected:
    std::string name;
    float defaultValue;
    std::atomic<float> value;
    RangeStruct range;
};

// An option list (FFGL type 11): the value is the selected option's index, element values are
// 0, 1, 2, ... in order.
class ParamOption : public ParamRange {
public:
    ParamOption(std::string name, std::vector<std::string> options, uint32_t defaultIndex)
        : ParamRange(std::move(name), static_cast<float>(defaultIndex),
                     {0.f, static_cast<float>(options.empty() ? 0 : options.size() - 1)}),
          options(std::move(options)) {}

    static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> options,
                                               uint32_t defaultIndex = 0) {
        return std::make_shared<ParamOption>(std::move(name), std::move(options), defaultIndex);
    }

    uint32_t GetType() const override { return FF_TYPE_OPTION; }
    // An index that is not one of the options (beyond them, negative) selects option 0.
    void SetValue(float newValue) override {
        bool valid = newValue >= 0.f && newValue < static_cast<float>(options.size());
        value.store(valid ? newValue : 0.f, std::memory_order_relaxed);
    }
    const std::vector<std::string>& GetOptions() const { return options; }

private:
    std::vector<std::string> options;
};

} // namespace ffglqs
