// The processor models a machine runs. Each keeps the number that machine.ini, the
// session log, the engine's command line and the tools' flags write for it; those
// places convert with the two helpers below.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

enum class ProcessorModel : int32_t {
    Cpu8088 = 8088,
    Cpu80286 = 80286,
    Cpu80386 = 80386,
    Cpu80486 = 80486,
};

inline constexpr std::array<ProcessorModel, 4> kProcessorModels = {ProcessorModel::Cpu8088, ProcessorModel::Cpu80286,
                                                                   ProcessorModel::Cpu80386, ProcessorModel::Cpu80486};

constexpr int32_t processorModelNumber(ProcessorModel model)
{
    return static_cast<int32_t>(model);
}

// The model written as `number`; nothing for any other number.
constexpr std::optional<ProcessorModel> processorModelFromNumber(int32_t number)
{
    for (ProcessorModel model : kProcessorModels)
        if (processorModelNumber(model) == number)
            return model;
    return std::nullopt;
}
