/*
 * Checks how a node accepts, keeps and hands on packets, and how CFeedhost stores and reads nodes.
 * Probe records what reaches its hooks, and its take method builds a header and calls OnData
 * directly, so no server is needed. The return value tells whether a packet was accepted, the
 * recorded bodies whether it was passed on. The CFeedhost test works on the shared instance and
 * clears it before and after.
 */
#include "base_node.h"

#include <gtest/gtest.h>

#include "encoders.h"
#include "feedhost.h"

namespace {

// A node that records what reaches its subclass.
class Probe : public CRequest {
public:
    explicit Probe(const NodePath& path = {2, 1, 7}) : CRequest(path, "SH600000", 4) {}
    void HandleData(const NodeHeader* h, const std::string& body) override {
        bodies.push_back(body);
        sequences.push_back(h->sequence);
    }
    void OnReset() override { ++resets; }
    int take(std::uint32_t generation, std::int64_t sequence, std::uint32_t flags, const std::string& body,
             std::uint16_t recordSize = 0, std::uint16_t keep = 0) {
        // The header takes keep before recordSize, the reverse of this method's parameters.
        NodeHeader h{generation, sequence, flags, keep, recordSize};
        return OnData(h, body.size(), body.data(), flags & NF_RECORDS);
    }
    std::vector<std::string> bodies;
    std::vector<std::int64_t> sequences;
    int resets = 0;
};

std::string label(int sequence) {
    std::string text = "s";
    text += std::to_string(sequence);
    return text;
}

}  // namespace

TEST(BaseNode, StalePacketsAreRejected) {
    Probe node;
    // Within generation 3, sequence 4 after 5 returns 0 and its body does not reach HandleData.
    EXPECT_EQ(node.take(3, 5, 0, "a"), 1);
    EXPECT_EQ(node.take(3, 4, 0, "b"), 0);
    EXPECT_EQ(node.take(3, 5, 0, "c"), 1);  // an equal sequence is taken
    EXPECT_EQ(node.bodies, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(node.take(4, 1, 0, "d"), 1);  // a new generation starts over
}

TEST(BaseNode, NewGenerationResetsKeptData) {
    Probe node;
    // The expected total of 1 also means that this packet, arriving at a fresh node, causes no
    // OnReset call.
    node.take(3, 1, NF_KEEP | NF_NOTIFY, "seg");
    ASSERT_EQ(node.Segments().size(), 1u);
    node.take(9, 1, NF_KEEP, "new");
    EXPECT_EQ(node.resets, 1);  // with the old flags, which asked for notice
    ASSERT_EQ(node.Segments().size(), 1u);
    EXPECT_EQ(node.Segments().begin()->second, "new");
}

TEST(BaseNode, RecordNodes) {
    Probe node;
    // 30 bytes leave 6 over after two records of 12, while 24 bytes are exactly two.
    EXPECT_EQ(node.take(1, 1, NF_RECORDS | NF_NOTIFY, std::string(30, 'x'), 12), 0);  // not whole records
    EXPECT_EQ(node.take(1, 1, NF_RECORDS | NF_NOTIFY, std::string(24, 'x'), 0), 0);   // record size 0
    EXPECT_EQ(node.take(1, 1, NF_RECORDS, std::string(24, 'x'), 12), 1);              // no notify: taken, not handed on
    EXPECT_TRUE(node.bodies.empty());
    EXPECT_EQ(node.take(1, 2, NF_RECORDS | NF_NOTIFY, std::string(24, 'x'), 12), 1);
    EXPECT_EQ(node.bodies.size(), 1u);
}

TEST(BaseNode, PackedRecordsAreUnchained) {
    const std::string r0 = "ABCDEFGH", r1 = "12345678", r2 = "abcdefgh";
    const std::string chained = testkit::driversim::xorChainRecords(r0 + r1 + r2, 8);
    // The wire carries r0, r0^r1, r1^r2; the node hands on the originals.
    Probe node;
    EXPECT_EQ(node.take(1, 1, NF_RECORDS | NF_PACKED | NF_NOTIFY, testkit::driversim::packBlock(chained, true), 8), 1);
    ASSERT_EQ(node.bodies.size(), 1u);
    // Unchaining must run front to back: r1 comes from r0 ^ (r0 ^ r1), and r2 then needs the
    // restored r1.
    EXPECT_EQ(node.bodies[0], r0 + r1 + r2);
    // Even so the packet is accepted and HandleData is called, with an empty body.
    EXPECT_EQ(node.take(1, 2, NF_RECORDS | NF_PACKED | NF_NOTIFY, "not a block", 8), 1);  // malformed: zero records
    EXPECT_EQ(node.bodies.back(), "");
}

TEST(BaseNode, XorChainKeepsTheTail) {
    // The 30 bytes are three whole records of 10, and RecordXorChain has to undo the chaining
    // exactly.
    std::string records = testkit::driversim::xorChainRecords("abcdefghijKLMNOPQRSTuvwxyz0123", 10);
    RecordXorChain(records, 10);
    EXPECT_EQ(records, "abcdefghijKLMNOPQRSTuvwxyz0123");
}

TEST(BaseNode, SegmentsAreBoundedAndOrdered) {
    Probe node;
    // The last argument keeps two segments, so storing 3 pushes out 1 and the oldest left is 2.
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(node.take(1, s, NF_KEEP, label(s), 0, 2), 1);
    ASSERT_EQ(node.Segments().size(), 2u);
    EXPECT_EQ(node.Segments().begin()->first, 2);
    // Sending sequence 3 again replaces its text instead of adding a segment.
    EXPECT_EQ(node.take(1, 3, NF_KEEP, "again", 0, 2), 1);
    EXPECT_EQ(node.Segments().rbegin()->second, "again");
}

TEST(BaseNode, StreamsStopAtTheirAnnouncedLength) {
    Probe node;
    // For a stream the sequence is the total length. After 60 bytes, 50 more would make 110 and
    // are refused whole; the buffer stays at 60, so 40 then fit exactly.
    EXPECT_EQ(node.take(1, 100, NF_KEEP | NF_STREAM, std::string(60, 'a')), 1);
    EXPECT_EQ(node.take(1, 100, NF_KEEP | NF_STREAM, std::string(50, 'b')), 0);
    EXPECT_EQ(node.take(1, 100, NF_KEEP | NF_STREAM, std::string(40, 'c')), 1);
    EXPECT_EQ(node.StreamBuffer().size(), 100u);
}

TEST(Feedhost, RegistryAndReads) {
    auto& host = CFeedhost::Instance();
    host.Clear();
    const NodePath path{2, 1, 7};
    auto first = std::make_shared<Probe>(path);
    host.AddNode(path, first);
    // A second node for a taken path does not replace the first.
    host.AddNode(path, std::make_shared<Probe>(path));
    EXPECT_EQ(host.FindNode(path), first);
    EXPECT_EQ(host.FindNode({2, 2, 7}), nullptr);

    for (int s : {10, 20, 30}) host.DeliverNodeData(path, NodeHeader{5, s, NF_KEEP, 0, 0}, label(s), 0);
    // The cursor names the last segment read, so the read returns the one after it and moves the
    // cursor along. The result is 1 while another segment follows, 2 for the newest and 0 for an
    // unknown path.
    NodeHeader cursor{5, 10, 0, 0, 0};
    std::string out;
    EXPECT_EQ(host.ReadNodeData(path, cursor, out), 1);
    EXPECT_EQ(out, "s20");
    EXPECT_EQ(cursor.sequence, 20);
    EXPECT_EQ(host.ReadNodeData(path, cursor, out), 2);
    EXPECT_EQ(out, "s30");
    EXPECT_EQ(host.ReadNodeData({2, 9, 9}, cursor, out), 0);

    NodeHeader h;
    host.GetNodeHeader(path, h);
    EXPECT_EQ(h.generation, 5u);
    host.RemoveNode(path);
    EXPECT_EQ(host.FindNode(path), nullptr);
    EXPECT_EQ(first->Path(), path);  // still alive while held
    host.Clear();
}
