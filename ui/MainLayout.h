#pragma once

#include "ui/Main.h"
#include "ui/toolkit/TLayout.h"

// The stored layout of the main window.
const TLayout<TfrmMain>& mainLayout();
