#include "core/KZValueTypes.h"

#include <algorithm>

bool intersectRect(KZRect& rect, const KZRect& other) {
    if (other.top < rect.bottom && rect.top < other.bottom && other.left < rect.right &&
        rect.left < other.right) {
        rect.left = std::max(rect.left, other.left);
        rect.top = std::max(rect.top, other.top);
        rect.right = std::min(rect.right, other.right);
        rect.bottom = std::min(rect.bottom, other.bottom);
        return true;
    }
    return false;
}
