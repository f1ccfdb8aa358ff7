// Dialog templates compared field by field for the resource tests, so a
// failure names the field.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/base/dialog_records.h"

// Compares two dialog templates field by field with non-fatal expectations, so one run reports
// every differing field rather than stopping at the first. It checks the dialog's own fields, then
// the control counts, then each pair of controls. The loop runs only to the shorter list, so a
// count mismatch still compares the shared controls without reading past either vector.
// SCOPED_TRACE tags each control's failures with its index.
inline void ExpectSameDialog(const plat::DialogTemplate& got, const plat::DialogTemplate& want) {
  EXPECT_EQ(got.style, want.style);
  EXPECT_EQ(got.exStyle, want.exStyle);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.cx, want.cx);
  EXPECT_EQ(got.cy, want.cy);
  EXPECT_EQ(got.caption, want.caption);
  EXPECT_EQ(got.pointSize, want.pointSize);
  EXPECT_EQ(got.fontName, want.fontName);
  EXPECT_EQ(got.items.size(), want.items.size());
  for (std::size_t i = 0; i < std::min(got.items.size(), want.items.size()); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    const plat::DialogItemTemplate& g = got.items[i];
    const plat::DialogItemTemplate& w = want.items[i];
    EXPECT_EQ(g.style, w.style);
    EXPECT_EQ(g.exStyle, w.exStyle);
    EXPECT_EQ(g.x, w.x);
    EXPECT_EQ(g.y, w.y);
    EXPECT_EQ(g.cx, w.cx);
    EXPECT_EQ(g.cy, w.cy);
    EXPECT_EQ(g.id, w.id);
    EXPECT_EQ(g.classCode, w.classCode);
    EXPECT_EQ(g.className, w.className);
    EXPECT_EQ(g.textResource, w.textResource);
    EXPECT_EQ(g.text, w.text);
  }
}
