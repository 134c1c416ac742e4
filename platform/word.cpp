#include "platform/word.h"
