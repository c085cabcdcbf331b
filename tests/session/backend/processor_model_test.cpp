/*
 * Checks that processor models and their numbers convert both ways, and that any other number
 * tried gives no model.
 */
#include "session/backend/processor_model.h"

#include <gtest/gtest.h>

TEST(ProcessorModel, EachModelKeepsItsNumberBothWays)
{
    const struct {
        ProcessorModel model;
        int32_t number;
    } cases[] = {
        {ProcessorModel::Cpu8088, 8088},
        {ProcessorModel::Cpu80286, 80286},
        {ProcessorModel::Cpu80386, 80386},
        {ProcessorModel::Cpu80486, 80486},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(processorModelNumber(c.model), c.number);
        EXPECT_EQ(processorModelFromNumber(c.number), c.model) << c.number;
    }
}

TEST(ProcessorModel, OtherNumbersAreNoModel)
{
    // Short forms such as 386 and close numbers such as 8086 are refused, not rounded to the
    // nearest model.
    for (int32_t number : {0, -8088, 8086, 80186, 80586, 286, 386, 486})
        EXPECT_FALSE(processorModelFromNumber(number).has_value()) << number;
}
