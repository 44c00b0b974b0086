/*
 * Pins the exact text built for item and menu events, trailing spaces included, so a change of
 * wording or spacing fails here.
 */
#include "addon/forms/event_descriptions.h"

#include <gtest/gtest.h>

namespace {

TEST(EventDescriptions, ItemEventsShowModeRowAndColumnOnlyWhenGiven) {
  EXPECT_EQ(DescribeItemEvent("KX_FAMD_1", "KX_FAMD_BT_OK", 1, true, 1, -1, "", false),
            "Form: KX_FAMD_1 Item: KX_FAMD_BT_OK Event: et_ITEM_PRESSED Action: Before Mode: "
            "fm_OK_MODE  ");
  // Mode -1 drops the mode, while an empty column still shows as '' beside a row.
  EXPECT_EQ(DescribeItemEvent("", "M", 7, false, -1, 3, "", true),
            "Form: '' Item: M Event: et_DOUBLE_CLICK (Inner) Action: After  Row: 3 ColUID: ''");
  // Row -1 hides the column too, although C1 is given.
  EXPECT_EQ(DescribeItemEvent("F", "", 11, false, 9, -1, "C1", false),
            "Form: F Item: '' Event: UNKNOWN Action: After Mode: UNKNOWN  ");
}

TEST(EventDescriptions, MenuEvents) {
  EXPECT_EQ(DescribeMenuEvent(1282, false, false), "Menu: MEN_ADD_ITEM Action: After");
  EXPECT_EQ(DescribeMenuEvent(1297, true, true),
            "Menu: MEN_RESTORE_COL_WIDTH_ITEM (Inner) Action: Before");
  EXPECT_EQ(DescribeMenuEvent(519, false, true), "Menu: UNKNOWN Action: Before");
}

}  // namespace
