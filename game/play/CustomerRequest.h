// One wish of a customer: which goods, in which colour, with which pieces or add-ons, and what
// became of it. A plain value, copied into the balloons' request lists.
#pragma once

#include <string>
#include <vector>

struct CustomerRequest {
    CustomerRequest() = default;
    CustomerRequest(const std::string& goodsName, const std::string& color,
                    const std::string& thumbnail, int kind, bool onSale);

    std::string goodsName;
    std::string color;
    std::string thumbnail;
    std::vector<std::string> pieces;
    // The goods kind code of the requested goods (1 plain ... 6 3x3).
    int kind = 0;
    bool fulfilled = false;
    bool onSale = false;
    bool negative = false;
    bool repair = false;
};

// The kind bonus plus the number of pieces: heavier requests stand first in a balloon.
int requestWeight(const CustomerRequest& request);
// The sort predicate of a customer's list: true when a is heavier than b.
bool compareRequestPriority(const CustomerRequest& a, const CustomerRequest& b);
// Heaviest first; requests of equal weight keep their order.
void sortRequestsByPriority(std::vector<CustomerRequest>& requests);
// True when the request's pieces and the names hold the same names, each as often.
bool countMatchingNames(const CustomerRequest& request, const std::vector<std::string>& names);
