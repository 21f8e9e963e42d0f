/*
 * Ranks a customer's requests by weight and checks a request's pieces against a list of names.
 */
#include "play/CustomerRequest.h"

#include <algorithm>

CustomerRequest::CustomerRequest(const std::string& goodsName, const std::string& color,
                                 const std::string& thumbnail, int kind, bool onSale)
    : goodsName(goodsName), color(color), thumbnail(thumbnail), kind(kind), onSale(onSale) {}

int requestWeight(const CustomerRequest& request) {
    int bonus = 0;
    switch (request.kind) {
    case 2:
        bonus = 10;
        break;
    case 3:
        bonus = 5;
        break;
    case 4:
        bonus = 7;
        break;
    case 6:
        bonus = 3;
        break;
    default:
        break;
    }
    // Kind 2 with one piece weighs 11 and goes ahead of kind 4 with three pieces at 10; a kind
    // without a case gets no bonus.
    return bonus + static_cast<int>(request.pieces.size());
}

bool compareRequestPriority(const CustomerRequest& a, const CustomerRequest& b) {
    // Strictly greater, since std::stable_sort needs equal weights to compare false both ways.
    return requestWeight(a) > requestWeight(b);
}

void sortRequestsByPriority(std::vector<CustomerRequest>& requests) {
    std::stable_sort(requests.begin(), requests.end(), compareRequestPriority);
}

bool countMatchingNames(const CustomerRequest& request, const std::vector<std::string>& names) {
    // Each name pairs with one piece at most: pieces a, a against names a, b match once, so the
    // result is false.
    std::vector<bool> taken(names.size(), false);
    std::size_t matched = 0;
    for (const std::string& piece : request.pieces) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!taken[i] && names[i] == piece) {
                taken[i] = true;
                ++matched;
                break;
            }
        }
    }
    return matched == request.pieces.size() && matched == names.size();
}
