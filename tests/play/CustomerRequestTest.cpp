// A customer's requests: their weights and order on the balloon, and the comparison of a
// request's pieces with an item's.
#include "play/CustomerRequest.h"

#include <gtest/gtest.h>

namespace {

// The kind and the pieces are the parameters because the weight is made from these two; the other
// fields stay the same in every request. The pieces are set afterwards, as the constructor takes
// none.
CustomerRequest request(int kind, std::vector<std::string> pieces = {}) {
    CustomerRequest made("apple", "red", "apple_tmb", kind, false);
    made.pieces = std::move(pieces);
    return made;
}

TEST(CustomerRequestTest, WeightIsTheKindBonusPlusThePieces) {
    struct Case {
        int kind;
        std::vector<std::string> pieces;
        int weight;
    };
    // The rows without pieces show the bonus alone: 10 for kind 2, 7 for kind 4, 3 for kind 6 and
    // none for 0, 1 and 5. Each piece adds 1, so kind 3 with two pieces weighs 5 + 2 = 7.
    const Case cases[] = {
        {1, {}, 0},         {5, {}, 0},     {0, {}, 0},
        {2, {}, 10},        {2, {"a"}, 11}, {2, {"a", "b", "c"}, 13},
        {3, {"r", "b"}, 7}, {4, {}, 7},     {6, {}, 3},
        {1, {"x", "y"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(requestWeight(request(c.kind, c.pieces)), c.weight) << "kind " << c.kind;
    }
    EXPECT_TRUE(compareRequestPriority(request(2), request(4)));
    EXPECT_TRUE(compareRequestPriority(request(2, {"a"}), request(2)));
    // Both requests weigh 7, so neither may come before the other. A comparison that answered true
    // both ways would break the strict ordering that the standard sorts require.
    EXPECT_FALSE(compareRequestPriority(request(4), request(3, {"r", "b"})));
    EXPECT_FALSE(compareRequestPriority(request(3, {"r", "b"}), request(4)));
}

TEST(CustomerRequestTest, SortingPutsTheHeaviestFirstAndKeepsEqualWeightsInOrder) {
    std::vector<CustomerRequest> requests = {request(1),        request(4), request(1),
                                             request(2, {"a"}), request(5), request(6)};
    // The weights are 0, 7, 0, 11, 0 and 3. The three requests of weight 0 get names because two
    // of them share kind 1, and the kinds alone could not show that they kept their order.
    requests[0].goodsName = "first";
    requests[2].goodsName = "second";
    requests[4].goodsName = "third";
    sortRequestsByPriority(requests);
    std::vector<int> kinds;
    for (const CustomerRequest& r : requests) {
        kinds.push_back(r.kind);
    }
    EXPECT_EQ(kinds, (std::vector<int>{2, 4, 6, 1, 1, 5}));
    EXPECT_EQ(requests[3].goodsName, "first");
    EXPECT_EQ(requests[4].goodsName, "second");
    EXPECT_EQ(requests[5].goodsName, "third");
}

TEST(CustomerRequestTest, PiecesMatchAsMultisets) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> names;
        bool match;
    };
    // The third row has equal lengths and the same distinct names on both sides, so it fails just
    // by how often each name occurs. The fourth and fifth rows leave one name over on either side,
    // and the case of letters counts.
    const Case cases[] = {
        {{}, {}, true},
        {{"a", "a", "b"}, {"b", "a", "a"}, true},
        {{"a", "a", "b"}, {"a", "b", "b"}, false},
        {{"a", "a", "b"}, {"a", "b"}, false},
        {{"a", "b"}, {"a", "b", "b"}, false},
        {{"a"}, {}, false},
        {{}, {"a"}, false},
        {{"Bow"}, {"bow"}, false},
        {{"ribbon", "bow"}, {"bow", "ribbon"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countMatchingNames(request(2, c.pieces), c.names), c.match)
            << testing::PrintToString(c.pieces) << " / " << testing::PrintToString(c.names);
    }
}

TEST(CustomerRequestTest, MadeAndCopiedRequestsKeepTheirFields) {
    CustomerRequest blank;
    EXPECT_TRUE(blank.goodsName.empty() && blank.color.empty() && blank.thumbnail.empty());
    EXPECT_EQ(blank.kind, 0);
    EXPECT_FALSE(blank.fulfilled || blank.onSale || blank.negative || blank.repair);

    CustomerRequest made("pear", "green", "pear_tmb", 3, true);
    EXPECT_TRUE(made.onSale);
    EXPECT_FALSE(made.fulfilled || made.negative || made.repair);
    made.pieces = {"bow"};
    made.fulfilled = made.negative = made.repair = true;
    CustomerRequest copy = made;
    // The source grows after the copy was made, so a copy sharing its pieces would show the ribbon
    // too.
    made.pieces.push_back("ribbon");
    EXPECT_EQ(copy.pieces, std::vector<std::string>{"bow"});
    EXPECT_TRUE(copy.fulfilled && copy.onSale && copy.negative && copy.repair);
    EXPECT_EQ(copy.goodsName, "pear");
    EXPECT_EQ(copy.kind, 3);
}

} // namespace
