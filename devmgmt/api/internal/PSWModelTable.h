// The models of the family that discovery lists and a bind accepts, by sysObjectID.
#pragma once

struct PSWModelRow
{
    const char* sys_object_id; // the model's prefix
    const char* model_name;    // null ends the table
};

// Ended by a row of two nulls.
extern const PSWModelRow PSWModelTable[];

// True when the sysObjectID text is the prefix itself or continues it with a further arc.
[[nodiscard]] bool psw_is_model_oid(const char* sys_object_id, const char* prefix);
