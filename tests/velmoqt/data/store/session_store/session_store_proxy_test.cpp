#include "session_store_fixture.h"
