// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The description that every --help of the icondb tool starts with.
namespace HelpText {

QString description();

}
