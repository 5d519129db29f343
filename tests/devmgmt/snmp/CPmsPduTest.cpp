// Variable bindings, their list, PDUs, packets and the owning list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

using namespace NPmsTest;

namespace {

// A list of bindings named 1.1, 1.2, ... with INTEGER values 1, 2, ...
Owned<CPmsVarBindList> numbered_list(int count)
{
    // The new OID and value are not released here: add takes them over. With a count of 3 the list
    // holds 1.1=1, 1.2=2 and 1.3=3.
    Owned<CPmsVarBindList> list(pms_create_var_bind_list(nullptr));
    for (int i = 1; i <= count; ++i) {
        const std::string name = "1." + std::to_string(i);
        EXPECT_EQ(list->add(pms_create_oid(name.c_str(), nullptr),
                            pms_create_value_int(i, kPmsInteger, nullptr)),
                  kPmsOk);
    }
    return list;
}

// Joins the OIDs with single spaces and none in front, so one string comparison checks both
// content and order. An empty list gives an empty string.
std::string names_of(const CPmsVarBindList& list)
{
    std::string names;
    for (uint64_t i = 0; i < list.count(); ++i)
        names += std::string(i > 0 ? " " : "") + list.at(i)->get_oid()->text();
    return names;
}

// Collects the statuses in list order, so a failed comparison shows which binding differs.
std::vector<int32_t> statuses_of(const CPmsVarBindList& list)
{
    std::vector<int32_t> statuses;
    for (uint64_t i = 0; i < list.count(); ++i)
        statuses.push_back(list.at(i)->get_status());
    return statuses;
}

} // namespace

TEST(CPmsVarBindListTest, AddKeepsOrderAndOwnership)
{
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    // A PDU without bindings has no list at all rather than an empty one, so callers must check
    // the pointer before they count. The first add creates the list.
    EXPECT_EQ(pdu->get_var_binds(), nullptr);
    ASSERT_EQ(pdu->add(pms_create_oid("1.2", nullptr), nullptr), kPmsOk);
    // 1.2 went in first, but add_front places 1.1 ahead of it, hence "1.1 1.2".
    ASSERT_EQ(pdu->add_front(pms_create_oid("1.1", nullptr), nullptr), kPmsOk);
    ASSERT_NE(pdu->get_var_binds(), nullptr);
    EXPECT_EQ(names_of(*pdu->get_var_binds()), "1.1 1.2");
    // A binding without a value holds NULL.
    EXPECT_EQ(pdu->get_var_binds()->at(0)->get_value()->type(), kPmsNullType);
    // A missing value is allowed, as above, but a missing OID is refused.
    EXPECT_EQ(pdu->add(nullptr, nullptr), kPmsBadArgument);
    EXPECT_EQ(pdu->push_back(nullptr), kPmsBadArgument);

    CPmsObjectId* oid = nullptr;
    IPmsValue* value = nullptr;
    // Detaching removes the front binding and hands its OID and value to the caller, who must
    // release both.
    pdu->pop_front_detach(&oid, &value);
    ASSERT_NE(oid, nullptr);
    EXPECT_STREQ(oid->text(), "1.1");
    oid->release();
    value->release();

    Owned<IPmsPdu> empty(pms_create_pdu(nullptr));
    // Address 1 is a marker that is compared but not dereferenced. On an empty PDU the outputs
    // stay untouched, so a caller cannot expect null there unless it set null beforehand.
    oid = reinterpret_cast<CPmsObjectId*>(1);
    empty->pop_front_detach(&oid, &value);
    EXPECT_EQ(oid, reinterpret_cast<CPmsObjectId*>(1));
    EXPECT_EQ(empty->pop_front(), nullptr);
}

TEST(CPmsVarBindListTest, RemoveCopyAndSplit)
{
    Owned<CPmsVarBindList> list = numbered_list(3);
    // Valid indexes run from 0 to 2 here; an index equal to the count is already out of range.
    EXPECT_EQ(list->remove_at(3, nullptr), kPmsBadArgument);
    CPmsVarBind* taken = nullptr;
    // With an output pointer the removed binding passes to the caller, who releases it. Later
    // indexes close up: 1.1 and 1.3 remain, so the next removal at 0 takes 1.1.
    ASSERT_EQ(list->remove_at(1, &taken), kPmsOk);
    EXPECT_STREQ(taken->get_oid()->text(), "1.2");
    taken->release();
    ASSERT_EQ(list->remove_at(0, nullptr), kPmsOk);
    EXPECT_EQ(names_of(*list), "1.3");

    list = numbered_list(4);
    int32_t err = 1;
    // The arguments are a start index and a count: two bindings from index 1 are 1.2 and 1.3. The
    // source list stays unchanged.
    Owned<CPmsVarBindList> middle(list->copy_range(1, 2, &err));
    EXPECT_EQ(names_of(*middle), "1.2 1.3");
    // A count that reaches past the end is cut down: of the ten asked for from index 2, only two
    // exist.
    Owned<CPmsVarBindList> tail(list->copy_range(2, 10, &err));
    EXPECT_EQ(names_of(*tail), "1.3 1.4");
    // A start at the end is an error, not an empty copy: the result is null and err tells why.
    EXPECT_EQ(list->copy_range(4, 1, &err), nullptr);
    EXPECT_EQ(err, kPmsBadArgument);

    // Unlike copy_range, split_front takes the bindings out of the source, which keeps just 1.4.
    Owned<CPmsVarBindList> front(list->split_front(3, &err));
    EXPECT_EQ(names_of(*front), "1.1 1.2 1.3");
    EXPECT_EQ(names_of(*list), "1.4");
    // Asking for nine of one moves what is there and leaves the source empty but still usable.
    Owned<CPmsVarBindList> rest(list->split_front(9, &err));
    EXPECT_EQ(names_of(*rest), "1.4");
    EXPECT_EQ(list->count(), 0u);
    // Cloning an empty list gives a real, empty list. Null would mean that the clone failed.
    Owned<CPmsVarBindList> empty_clone(list->clone(&err));
    ASSERT_NE(empty_clone, nullptr);
    EXPECT_TRUE(empty_clone->equals(list.get()));
}

TEST(CPmsVarBindListTest, SetErrorMarksTheNamedBinding)
{
    Owned<CPmsVarBindList> list = numbered_list(3);
    // Bindings are numbered from 1 here, so 2 marks the middle one, at index 1. The call rewrites
    // the others too, giving them 100.
    list->set_error(2, 2);
    EXPECT_EQ(statuses_of(*list), (std::vector<int32_t>{100, 2, 100}));
    // The earlier mark goes back to 100, so marks from successive calls do not pile up.
    list->set_error(2, 0);
    EXPECT_EQ(statuses_of(*list), (std::vector<int32_t>{100, 100, 100}));
    // Both 5 and 4 lie past the three bindings, so no binding is marked and the call passes
    // quietly.
    list->set_error(5, 4);
    EXPECT_EQ(statuses_of(*list), (std::vector<int32_t>{100, 100, 100}));
    // The given number is stored as it is in the whole list; the 100 of set_error plays no part.
    list->set_status_all(0);
    EXPECT_EQ(statuses_of(*list), (std::vector<int32_t>{0, 0, 0}));
}

TEST(CPmsVarBindListTest, EqualityAndClones)
{
    Owned<CPmsVarBindList> a = numbered_list(2);
    Owned<CPmsVarBindList> b(a->clone(nullptr));
    EXPECT_TRUE(a->equals(b.get()));
    // Changing the status alone, with name and value untouched, is enough to make the lists
    // differ.
    b->at(1)->set_status(3);
    EXPECT_FALSE(a->equals(b.get()));
    b->at(1)->set_status(0);
    // Binding 1.2 now holds 9 instead of 2. The status was put back first, so that the value is
    // what this comparison is about.
    b->at(1)->set_value(pms_create_value_int(9, kPmsInteger, nullptr));
    EXPECT_FALSE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(nullptr));
    // The shorter list matches the start of the longer one, so the count has to be compared as
    // well.
    Owned<CPmsVarBindList> shorter = numbered_list(1);
    EXPECT_FALSE(a->equals(shorter.get()));
}

TEST(CPmsPduTest, ClearKeepsTheRequestId)
{
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    EXPECT_EQ(pdu->get_type(), kPmsPduUnset);
    EXPECT_EQ(pdu->get_error_status(), 0);
    pdu->set_type(kPmsPduGet);
    pdu->set_request_id(77);
    pdu->set_error_index(3);
    ASSERT_EQ(pdu->add(pms_create_oid("1.3", nullptr), nullptr), kPmsOk);
    pdu->clear();
    EXPECT_EQ(pdu->get_type(), kPmsPduUnset);
    // A cleared PDU is not the same as a new one: its error status is -1, where a new PDU starts
    // at 0. Code that reuses a PDU must set the field itself.
    EXPECT_EQ(pdu->get_error_status(), -1);
    EXPECT_EQ(pdu->get_error_index(), 0);
    EXPECT_EQ(pdu->get_request_id(), 77);
    EXPECT_EQ(pdu->get_var_binds(), nullptr);
}

TEST(CPmsPduTest, EqualsNeedsASetTypeAndComparesByKind)
{
    Owned<IPmsPdu> a(pms_create_pdu(nullptr));
    Owned<IPmsPdu> b(pms_create_pdu(nullptr));
    EXPECT_FALSE(a->equals(b.get())); // type -1 on both
    a->set_type(kPmsPduGet);
    b->set_type(kPmsPduGet);
    EXPECT_TRUE(a->equals(b.get()));
    b->set_request_id(2);
    EXPECT_FALSE(a->equals(b.get()));

    // Traps compare their identity, not the request fields.
    a->set_type(kPmsPduTrap);
    b->set_type(kPmsPduTrap);
    // The request ids still differ, since b kept its 2, yet the traps are equal.
    EXPECT_TRUE(a->equals(b.get()));
    ASSERT_EQ(a->set_enterprise(pms_create_oid("1.3.6.1.4.1.9.0.1", nullptr)), kPmsOk);
    EXPECT_FALSE(a->equals(b.get()));
    // The clone makes its own enterprise object, so either PDU can be destroyed without harming
    // the other.
    Owned<IPmsPdu> copy(a->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(a.get()));
    EXPECT_NE(copy->get_enterprise(), a->get_enterprise());
}

TEST(CPmsPduTest, TrapFieldsCheckTheirTypes)
{
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    Owned<IPmsValue> integer = make_value(kPmsInteger);
    // The setters take a general value but accept one type each: an OID for the enterprise,
    // TimeTicks for the time stamp. A refused value stays with the caller, which is why integer
    // remains owned here.
    EXPECT_EQ(pdu->set_enterprise(integer.get()), kPmsBadArgument);
    EXPECT_EQ(pdu->set_time_stamp(integer.get()), kPmsBadArgument);
    EXPECT_EQ(pdu->get_enterprise(), nullptr);

    CPmsObjectId* oid = pms_create_oid("1.3.6.1.4.1.9", nullptr);
    ASSERT_EQ(pdu->set_enterprise(oid), kPmsOk);
    EXPECT_EQ(pdu->get_enterprise(), oid); // the object itself
    IPmsValue* stamp = pms_create_value(kPmsTimeTicksType, nullptr);
    ASSERT_EQ(pdu->set_time_stamp(stamp), kPmsOk);
    // Taking the time stamp moves ownership out and leaves null behind; the object is the one
    // passed in, not a copy.
    Owned<IPmsValue> taken(pdu->take_time_stamp());
    EXPECT_EQ(taken.get(), stamp);
    EXPECT_EQ(pdu->get_time_stamp(), nullptr);

    // copy_header keeps this PDU's own trap fields when the other has none.
    Owned<IPmsPdu> other(pms_create_pdu(nullptr));
    other->set_type(kPmsPduResponse);
    other->set_request_id(5);
    ASSERT_EQ(pdu->copy_header(other.get()), kPmsOk);
    EXPECT_EQ(pdu->get_enterprise(), oid);
    EXPECT_EQ(pdu->get_request_id(), 5);
    EXPECT_EQ(pdu->copy_header(nullptr), kPmsBadArgument);
}

namespace {

// A target whose clone always fails, to see the packet release what it made.
class CFailingTarget : public CPmsCommunityTarget
{
public:
    // Reports the failure through err and a null result. It writes err without a check, so the
    // caller must pass a valid pointer.
    IPmsSnmpTarget* clone(int32_t* err) const override
    {
        *err = kPmsNoMemory;
        return nullptr;
    }
};

} // namespace

TEST(CPmsSnmpPacketTest, CloneEqualsAndTake)
{
    Owned<IPmsSnmpPacket> packet(pms_create_snmp_packet(nullptr));
    Owned<IPmsSnmpPacket> empty(pms_create_snmp_packet(nullptr));
    EXPECT_TRUE(packet->equals(empty.get()));
    IPmsPdu* pdu = pms_create_pdu(nullptr);
    pdu->set_type(kPmsPduGet);
    // The packet now owns the PDU. The plain pointer is kept just to compare identities further
    // down.
    packet->set_pdu(pdu);
    CPmsCommunityTarget* target = pms_create_community_target(nullptr);
    ASSERT_EQ(target->set_community("public"), kPmsOk);
    packet->set_target(target);
    EXPECT_FALSE(packet->equals(empty.get()));

    int32_t err = 1;
    Owned<IPmsSnmpPacket> copy(packet->clone(&err));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(packet.get()));
    EXPECT_NE(copy->get_pdu(), pdu);

    Owned<IPmsPdu> taken(packet->take_pdu());
    EXPECT_EQ(taken.get(), pdu);
    EXPECT_EQ(packet->get_pdu(), nullptr);

    packet->set_target(new CFailingTarget);
    // The PDU was taken out above, so the target is the part that fails here. The packet returns
    // null and passes on the target's own error instead of giving back a half-filled copy.
    EXPECT_EQ(packet->clone(&err), nullptr);
    EXPECT_EQ(err, kPmsNoMemory);
}

TEST(CPmsListTest, IteratesErasesAndReleases)
{
    Owned<CPmsPduList> list(pms_create_pdu_list(nullptr));
    EXPECT_EQ(list->push_back(nullptr), kPmsBadArgument);
    // Ids 2 and 3 go to the back and 1 then goes to the front, so the walk must read 1, 2, 3.
    for (int32_t id : {2, 3}) {
        IPmsPdu* pdu = pms_create_pdu(nullptr);
        pdu->set_request_id(id);
        ASSERT_EQ(list->push_back(pdu), kPmsOk);
    }
    IPmsPdu* first = pms_create_pdu(nullptr);
    first->set_request_id(1);
    ASSERT_EQ(list->push_front(first), kPmsOk);
    EXPECT_EQ(list->size(), 3u);

    int32_t err = 1;
    // The list hands out iterators and takes them back through release_iterator; they are not
    // deleted directly.
    CPmsListIterator<IPmsPdu>* it = list->new_iterator(&err);
    ASSERT_NE(it, nullptr);
    std::vector<int32_t> ids;
    // A null from current marks the end, which is possible because push_back refuses null
    // elements.
    for (IPmsPdu* pdu = list->current(it); pdu != nullptr; pdu = list->current(it)) {
        ids.push_back(pdu->get_request_id());
        list->next(it);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    list->erase(it); // at the end: nothing
    EXPECT_EQ(list->size(), 3u);

    list->reset_iterator(it);
    list->next(it);
    // Erase unlinks the PDU without releasing it, so ownership is taken first. The iterator then
    // stands on the following element, here id 3, and needs no extra next.
    Owned<IPmsPdu> taken(list->current(it));
    list->erase(it);
    EXPECT_EQ(taken->get_request_id(), 2);
    EXPECT_EQ(list->current(it)->get_request_id(), 3);
    list->release_iterator(it);

    // Ids 1 and 3 are left. Unlike after erase, nobody here takes over the popped PDUs.
    list->pop_back();
    list->pop_front();
    EXPECT_EQ(list->size(), 0u);
    list->pop_back(); // empty: nothing
    // On an empty list a new iterator starts at the end, and the error pointer may be null.
    CPmsListIterator<IPmsPdu>* at_end = list->new_iterator(nullptr);
    EXPECT_EQ(list->current(at_end), nullptr);
    list->release_iterator(at_end);
    EXPECT_EQ(list->current(nullptr), nullptr);
}
