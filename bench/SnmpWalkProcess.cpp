// One SNMPv1 walk of a table column by the get-data object as a whole process, for timing
// beside snmpwalk -v1 on the same agent: walk_process HOST PORT COMMUNITY COLUMN. Prints the rows
// found; exit 1 when the walk fails.
#include <cstdio>
#include <cstdlib>

#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/CPmsList.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s HOST PORT COMMUNITY COLUMN\n", argv[0]);
        return 2;
    }
    IPmcNetworkAddress::EProtocol kind = IPmcNetworkAddress::EProtocol::None;
    if (get_address_kind(argv[1], &kind) != 0) {
        std::fprintf(stderr, "not a numeric address: %s\n", argv[1]);
        return 2;
    }
    CPmcGetData* object = pmc_create_get_data(nullptr);
    CPmsPduList* rows = pms_create_pdu_list(nullptr);
    object->set_community(argv[3]);
    const auto port = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 10));
    long found = -1;
    if (object->init(argv[1], kind, port, 0, nullptr, 2000, 1, 0) == 0 &&
        object->add_oid_string(argv[4], false) == 0 && object->get_data(rows, argv[4]) == 0)
        found = static_cast<long>(rows->size());
    rows->release();
    object->release();
    std::printf("%ld\n", found);
    return found >= 0 ? 0 : 1;
}
