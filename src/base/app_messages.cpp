// The texts of the application's own messages.
#include "base/app_messages.h"

// Pairs each message code from 1001 to 1008 with the text to show. The entry with code 0 and a
// null text ends the search, so new messages must go before it.
const MessageEntry app_messages[] = {
    {MSG_LOG_OPEN, "Unable to open LOG file"},
    {MSG_LOG_CREATE, "Unable to create LOG file"},
    {MSG_LOG_WRITE, "Error writing LOG file"},
    {MSG_LOG_NAME_EDITED,
     "Log filename has been edited.\nNew filename will be used the\nnext time UDA is started."},
    {MSG_NO_CHORD, "At least one type of chord\nmust be tagged!"},
    {MSG_BAD_CHANNEL, "MIDI Channel must be from 1 to 16"},
    {MSG_BAD_PROGRAM, "MIDI Program must be from 0 to 128"},
    {MSG_RESULTS_WRITE, "Error writing RESULTS file"},
    {0, nullptr},
};
