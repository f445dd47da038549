// SPDX-License-Identifier: GPL-3.0-or-later
// TNotifyEvent: the type of a component's event property (OnClick, OnTimer,
// ...). The form loader fills it with a call of one of the form's handlers.
#pragma once

#include <QMetaType>

#include <functional>

using TNotifyEvent = std::function<void()>;

Q_DECLARE_METATYPE(TNotifyEvent)
