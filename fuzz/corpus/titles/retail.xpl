<?xml version="1.0" encoding="UTF-8"?>
<Playlist xmlns="http://www.dvdforum.org/2005/HDDVDVideo/Playlist" majorVersion="1" minorVersion="0" displayName="Retail Disc">
	<Configuration>
		<StreamingBuffer size="0"/>
		<Aperture width="1920" height="1080"/>
	</Configuration>
	<MediaAttributeList>
		<VideoAttributeItem index="1" codec="VC-1" sampleAspectRatio="16:9" horizontalResolution="1920" verticalResolution="1080" encodedFrameRate="24" sourceFrameRate="24"/>
		<AudioAttributeItem index="1" codec="DD+" sampleFrequency="48" sampleDepth="16" channels="6" bitrate="640"/>
		<AudioAttributeItem index="2" codec="DD+" sampleFrequency="48" sampleDepth="16" channels="2" bitrate="192"/>
		<SubpictureAttributeItem index="1" codec="2bitRLE"/>
	</MediaAttributeList>
	<TitleSet timeBase="60fps" defaultLanguage="en">
		<Title id="Title1" titleNumber="1" displayName="Trailer" titleDuration="00:02:10:00">
			<PrimaryAudioVideoClip titleTimeBegin="00:00:00:00" titleTimeEnd="00:02:10:00" src="file:///dvddisc/HVDVD_TS/TRAILER.MAP" dataSource="Disc">
				<Video track="1" mediaAttr="1"/>
				<Audio track="1" streamNumber="1" mediaAttr="2" description="English" langcode="en:00"/>
			</PrimaryAudioVideoClip>
		</Title>
		<Title id="Title2" titleNumber="2" displayName="Feature" titleDuration="01:58:03:12">
			<PrimaryAudioVideoClip titleTimeBegin="00:00:00:00" titleTimeEnd="01:58:03:12"
				src="file:///dvddisc/HVDVD_TS/FEATURE_1.MAP" dataSource="Disc">
				<Video track="1" mediaAttr="1"/>
				<Audio track="1" streamNumber="1" mediaAttr="1" description="English" langcode="en:00"/>
				<Audio track="2" streamNumber="2" mediaAttr="1" description="French" langcode="fr:00"/>
				<Audio track="3" streamNumber="3" mediaAttr="2" description="Commentary" langcode="en:03"/>
				<Subtitle track="1" streamNumber="1" mediaAttr="1" description="English" langcode="en:00"/>
				<Subtitle track="2" streamNumber="2" mediaAttr="1" description="French" langcode="fr:00"/>
			</PrimaryAudioVideoClip>
			<ChapterList>
				<Chapter titleTimeBegin="00:00:00:00" displayName="Chapter 1"/>
				<Chapter titleTimeBegin="00:10:00:00" displayName="Chapter 2"/>
			</ChapterList>
		</Title>
		<Title id="Title3" titleNumber="3" displayName="Extras" titleDuration="00:20:00:00">
			<PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/EXTRAS.MAP" dataSource="Disc">
				<Video track="1" mediaAttr="1"/>
			</PrimaryAudioVideoClip>
		</Title>
	</TitleSet>
</Playlist>
