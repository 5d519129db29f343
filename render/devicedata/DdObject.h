// The objects of the device-data files that the render module reads: the file header, tray
// objects (kinds 5 and 6), paper objects (kind 10), font objects (kind 11) and the geometry
// objects (kind 17) they refer to; found by kind and index, by kind and key, or by value ID.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "render/devicedata/DdFile.h"
#include "render/base/DeviceDataTypes.h"

namespace Qvpf {

// The 160-byte header at offset 0.
uint32_t ReadDdHeader(DdFile* file, DdObject* out);

// Object `index` (from 1) of the kind, found in the .DDD file's directory. `load` asks for a font
// object's data block.
uint32_t ReadDdObject(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, uint16_t index,
                      std::unique_ptr<DdObject>& out);
// The first object of the kind with the key.
uint32_t ReadDdObjectByKey(bool load, DdFile* ddd, DdFile* cdd, uint16_t kind, uint16_t key,
                           std::unique_ptr<DdObject>& out);
// The object a value ID addresses with the key (0 without one); `kind` receives its kind.
uint32_t GetDdValue(bool load, DdFile* ddd, DdFile* cdd, uint16_t valueId, const uint16_t* key,
                    uint16_t* kind, std::unique_ptr<DdObject>& out);
// The number of objects of the kind; 0 when the kind has no table.
[[nodiscard]] uint16_t CountDdObjects(const DdFile* ddd, uint16_t kind);
// Frees the object; `kind` -1 or its own kind: 0, another kind or none: 1.
uint32_t FreeDdObject(std::unique_ptr<DdObject>& object, int kind);

// Geometry slot 2 of a paper object: 0; 1 for another kind (outputs cleared).
uint32_t GetDdAreaPair(const DdObject* paper, DdPair* first, DdPair* second);
// Typed value `index` (from 1) of a font object: its length, type and value (the inline bytes or
// the string). 0, also for an index of 0 or past the count (outputs untouched); 1 for another
// kind.
uint32_t GetDdListItem(const DdObject* font, uint16_t index, uint16_t* length, uint16_t* type,
                       const void** value);

} // namespace Qvpf
