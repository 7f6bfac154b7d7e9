#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/suite/HistoryRecords.h"

// Passes over history sets read on connections of their own, so that several sets are read at
// once while their caller goes on.
namespace tolvaren::db::suite {

// Whether statements over these texts (names of sets, expressions, conditions) read the same
// on a connection of their own to the embedded store's file as on `connection`: it is the
// embedded store, holds no transaction whose changes another connection would not see, and
// has no table of its own (its temporary ones) whose name the texts may mention.
bool ReadsAlikeOnOwnConnection(Connection& connection, const std::vector<std::string_view>& texts);

// ReadItemsInOnePass of a source whose persons were selected (SelectPersons gave a list), on a
// connection of its own to the embedded store's `file`, for a thread of its own; its
// statements stop after `timeoutSeconds`. Only for what ReadsAlikeOnOwnConnection allows.
ItemsInOnePass ReadItemsInOnePassApart(const std::filesystem::path& file,
                                       const HistorySource& source,
                                       std::span<const HistoryItemRequest> items,
                                       const SelectedPersons& selected, int timeoutSeconds);

}  // namespace tolvaren::db::suite
