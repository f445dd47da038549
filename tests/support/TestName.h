// SPDX-License-Identifier: GPL-3.0-or-later
// A name GoogleTest accepts for a parameterised case, made from a readable
// description: every character that is not a letter or a digit becomes '_'.
//   INSTANTIATE_TEST_SUITE_P(..., [](const auto& case_info) { return
//   TestName(case_info.param.name); });
#pragma once

#include <string>
#include <string_view>

std::string TestName(std::string_view description);
