#pragma once

#include "catalogue/Records.h"

// The articles wanted: article code to the article and its wanted quantity.
using Selection = CodeMap<KitLine>;
