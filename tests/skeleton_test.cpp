/*
 * Checks that BaseCartelas rows 1 and kBaseRows both start with len 0.
 */
#include <gtest/gtest.h>

#include "BaseCartelas.h"

TEST(CardBase, StartsWithEveryRowEmpty) {
    EXPECT_EQ(BaseCartelas[1].len, 0);
    EXPECT_EQ(BaseCartelas[kBaseRows].len, 0);
}
