#include "transfer/received_name.h"
