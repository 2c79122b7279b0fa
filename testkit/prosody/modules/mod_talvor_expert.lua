-- Answers the client's expert-flag query: an iq "get" to the host with
-- <query xmlns="urn:xmpp:talvor:masterhand"/> gets the same element back
-- with masterhand="1" for the users named in the host's option
-- "talvor_experts" and masterhand="0" for everyone else.
local st = require "util.stanza";

local xmlns_masterhand = "urn:xmpp:talvor:masterhand";

module:add_feature(xmlns_masterhand);

module:hook("iq-get/host/" .. xmlns_masterhand .. ":query", function (event)
	local origin, stanza = event.origin, event.stanza;
	local experts = module:get_option_set("talvor_experts", {});
	local flag = "0";
	if origin.username and experts:contains(origin.username) then
		flag = "1";
	end
	origin.send(st.reply(stanza):tag("query", { xmlns = xmlns_masterhand, masterhand = flag }));
	return true;
end);
