<?xml version="1.0"?>
<Playlist displayName="x">
<!-- c -->
<Title displayName="T" titleDuration="1"><Video track="1" mediaAttr="1" src="FEATURE_1"/><Audio streamNumber="2" mediaAttr="9"/><Chapter titleTimeBegin="0" displayName="C"/></Title>
</Playlist>
