#include "transfer/transfer_header.h"
